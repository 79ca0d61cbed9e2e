#pragma once

#include "agent/bannerview.h"

#include <QStringList>

#include <functional>

// Stands in for the banner window: records what the poll asked of it, in order.
class RecordingBanner : public rl::agent::BannerView {
public:
    QStringList calls;
    int monitors = 1;
    /// Runs in the middle of every fade, as events pumped by a real fade would.
    std::function<void()> duringFade;

    int EnumMonitors() override { return monitors; }
    double twipsPerPixelY() const override { return 15; }
    void prepareWindow() override { calls << QStringLiteral("prepare"); }
    void makeTopMost() override { calls << QStringLiteral("top-most"); }
    void fade(bool up) override {
        calls << (up ? QStringLiteral("fade up") : QStringLiteral("fade down"));
        if (duringFade)
            duringFade();
    }
    void hideBanner() override { calls << QStringLiteral("hide"); }
    void showPoll(bool) override {}
    void RemoveTrayIcon() override { calls << QStringLiteral("remove tray icon"); }
    void PositionMe() override { calls << QStringLiteral("position"); }
    void applyColours(qint64 fore, qint64 back) override {
        calls << QStringLiteral("colours %1 %2").arg(fore).arg(back);
    }
    void applyCaption(const QString& caption) override { calls << QStringLiteral("caption ") + caption; }
    void applyFont(const QString& family, float size) override {
        calls << QStringLiteral("font %1 %2").arg(family).arg(size);
    }
    void applyLogo(const QImage& logo) override {
        calls << (logo.isNull() ? QStringLiteral("no logo") : QStringLiteral("logo %1x%2").arg(logo.width()).arg(logo.height()));
    }
    int textHeightPixels() const override { return 16; }
    int scrollAreaInnerWidth() const override { return 800; }

    /// The fades, hides and tray removals only: what a user would see happen.
    QStringList visible() const {
        QStringList seen;
        for (const QString& call : calls)
            if (call.startsWith(QLatin1String("fade")) || call == QLatin1String("hide") ||
                call == QLatin1String("remove tray icon"))
                seen << call;
        return seen;
    }
};
