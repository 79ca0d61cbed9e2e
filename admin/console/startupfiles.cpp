#include "admin/console/startupfiles.h"

#include "admin/data/message.h"
#include "admin/data/options.h"
#include "common/agentprofile.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/shellproc.h"
#include "common/site.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "platform/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace rl {
namespace {

// An empty marker file, written whole; its modification time is set from the clock seam so that
// the due test and the marker agree on what "now" is.
void touchMarker(const QString& folder, const QString& name) {
    const QString path = findFileNoCase(folder, name);
    writeFileBytes(path, {});
    QFile file(path);
    if (platform::openRegularFile(file, QIODevice::ReadWrite))
        file.setFileTime(seams().utcNow(), QFileDevice::FileModificationTime);
}

} // namespace

void TraceStartBanner(const QString& commandLine) {
    const QString rule(45, QLatin1Char('-'));
    WriteTrace(QString());
    WriteTrace(rule);
    WriteTrace(AppTitle);
    WriteTrace(rule);
    // An address given on the command line may carry a password.
    WriteTrace(QStringLiteral("Command line parameters: ") + textWithoutUrlPasswords(commandLine));
    WriteTrace(QStringLiteral("Initial Initialization..."));
    WriteTrace(QStringLiteral("Reading options..."));
}

bool PrepareDefaultAgentProfile() {
    WriteTrace(QStringLiteral("Checking for default Agent configuration file..."));
    const auto existing = existingFileNoCase(AllUsersDataFolder, kDefaultProfileFile);
    if (!existing) {
        WriteTrace(QStringLiteral(" ... doesn't exist, creating."));
        // Where the settings give no colours or no speed (no settings file could be had, or one
        // the configuration dialog wrote, which holds neither), the profile would make every
        // banner black on black and still: readable stand-ins take their place.
        AgentSettingsRecord made = AgentSettings;
        giveReadableStandIns(made, kAgentProfileLineCount, AgentSettings);
        if (made != AgentSettings)
            WriteTrace(QStringLiteral("WARNING: The settings give no readable colours or no speed for every "
                                      "message type; the default Agent profile takes readable stand-ins"));
        AgentSettings = made;
        SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), AgentSettings);
    } else {
        // Whatever stands in its place is left there: a named pipe, a device or a folder is not
        // replaced by a new profile but refused by the load below, as every other data file is.
        WriteTrace(QStringLiteral(" ... already exists"));
    }
    QString fileName = kDefaultProfileFile;
    return LoadAgentConfigFile(fileName);
}

bool SurveyPromptDue() {
    const int draw = static_cast<int>(seams().random() * 9);
    return draw <= 1 && !existingFileNoCase(PerUserDataFolder, kSurveyMarkerFile);
}

bool AskForSurvey(const QString& surveyAddress) {
    const QString text = QStringLiteral(
        "We hope you're finding Runline useful and, if you've got literally a few minutes spare, "
        "would really appreciate any feedback you may have via the web-based Runline survey.\r\n\r\n"
        "None of the survey questions are mandatory and your responses will help guide Runlines "
        "future development.\r\n\r\n"
        "Would you like to launch the short Runline survey in your browser?");
    if (Message(text, MsgStyle::YesNo + MsgStyle::Information, false) != MsgAnswer::Yes)
        return false;
    try {
        touchMarker(PerUserDataFolder, kSurveyMarkerFile);
    } catch (const RunlineError& error) {
        // Not worth stopping the console for: the prompt may simply come back at a later start.
        WriteTrace(QStringLiteral("WARNING: ") + errorOccurredText(error, QStringLiteral("AskForSurvey")));
    }
    ShellOpen(surveyAddress);
    return true;
}

bool UpdateCheckDue() {
    if (UPDATECHECKFREQUENCY <= 0)
        return false;
    const auto marker = existingFileNoCase(AllUsersDataFolder, kLastUpdateCheckFile);
    if (!marker)
        return true;
    const QDateTime now = seams().localNow();
    const QDateTime modified = QFileInfo(*marker).lastModified().toTimeZone(now.timeZone());
    const qint64 days = modified.date().daysTo(now.date());
    // A marker dated after today was written while the clock ran ahead; waiting for that date
    // could stop the checks for years.
    return days < 0 || days >= static_cast<qint64>(UPDATECHECKFREQUENCY) * 7;
}

QString RunUpdateCheck(const std::function<QString()>& updateAvailable) {
    const QString newVersion = updateAvailable ? updateAvailable() : QString();
    try {
        touchMarker(AllUsersDataFolder, kLastUpdateCheckFile);
    } catch (const RunlineError& error) {
        WriteTrace(QStringLiteral("WARNING: ") + errorOccurredText(error, QStringLiteral("RunUpdateCheck")));
    }
    return newVersion;
}

bool WelcomeSuppressed() {
    return existingFileNoCase(PerUserDataFolder, kWelcomeMarkerFile).has_value();
}

void TidyUpBeforeExit(const QString& mainFormName) {
    WriteTrace(QStringLiteral("Runline exiting at user request..."));
    UnloadOtherForms(mainFormName);
    CloseLogFile();
    SleepSeconds(0.3f);
}

} // namespace rl
