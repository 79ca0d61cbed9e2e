#pragma once

#include "common/datafolders.h"
#include "common/globals.h"
#include "common/seams.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

// What every benchmark program does before it measures, and how it sums its rounds up.

namespace rlbench {

/// A benchmark's application, without a display and talking to its loopback servers directly
/// whatever proxy the shell names, on temporary data folders with the console's title set.
class Session {
public:
    Session(int& argc, char** argv) : app_((prepareEnvironment(), argc), argv) {
        rl::SetDataFolders();
        rl::AppTitle = QStringLiteral("Runline ") + rl::versionText();
    }

    const rltest::TempDataFolders& folders() const { return folders_; }

private:
    static bool prepareEnvironment() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        return true;
    }

    QApplication app_;
    rltest::TempDataFolders folders_;
};

/// Boxes a measured window raises are printed and answered (OK unless told), so no box stops a
/// benchmark.
inline void printMessageBoxes(rl::MsgAnswer answer = rl::MsgAnswer::Ok) {
    rl::seams().messageBox = [answer](const rl::MessageBoxRequest& request) {
        std::printf("message box: %s\n", qPrintable(request.text));
        return answer;
    };
}

/// The best and the mean of the figures of several rounds (none: both 0).
struct BestAndMean {
    double best = 0;
    double mean = 0;
};

inline BestAndMean bestAndMean(const std::vector<double>& rounds) {
    if (rounds.empty())
        return {};
    return {*std::min_element(rounds.begin(), rounds.end()),
            std::accumulate(rounds.begin(), rounds.end(), 0.0) / static_cast<double>(rounds.size())};
}

/// A figure of this process's /proc/self/status in kB: "VmRSS" (resident now), "VmHWM" (its peak).
inline long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

/// Starts the peak figure (VmHWM) afresh from the present resident size.
inline void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace rlbench
