#pragma once

// A configuration dialog on its own temporary data folders: a Sites file of three Sites, no
// predefined messages, the default profile as given, and every message box answered and kept.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/data/messagesfile.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace rltest {

/// A profile with a value of its own in every line.
inline rl::AgentSettingsRecord sampleProfile() {
    rl::AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 9192960;
    s.INFORMATIONALFOREGROUND = 16777215;
    s.WARNINGBACKGROUND = 49407;
    s.WARNINGFOREGROUND = 0;
    s.CRITICALBACKGROUND = 192;
    s.CRITICALFOREGROUND = 16777215;
    s.DEFAULTRUNLINESPEED = 15;
    s.MESSAGEWIDTHPERCENT = 85;
    s.MESSAGEFONTFAMILY = QStringLiteral("DejaVu Sans");
    s.MESSAGEFONTSIZE = 12;
    s.SUPPRESSAGENTONFULLSCREENAPP = 1;
    s.SUPPRESSAGENTONIPRANGES = QStringLiteral("10.0.0.1-10.0.0.254");
    s.ALLOWUSERTOUNLOADAGENT = 1;
    s.MESSAGEPIXELSPERTICK = 2;
    s.SHOWCUSTOMAGENTMENUCHOICE = 1;
    s.MENUCHOICETEXT = QStringLiteral("Intranet");
    s.MENUCHOICEURL = QStringLiteral("http://intranet.example/");
    s.XAXISPERCENTAGEMODE = false;
    s.XAXISABSOLUTEPOSITIONFROMLEFT = 0;
    s.XAXISABSOLUTEWIDTH = 0;
    s.YAXISPERCENTAGEMODE = false;
    s.YAXISABSOLUTEPOSITIONFROMTOP = 0;
    s.YAXISOFFSETPERCENT = 7;
    s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = 0;
    s.INCLUDELOGOONAGENTMESSAGE = 0;
    s.AGENTLOGOPATH = QString();
    return s;
}

/// The window system's close command (the title bar's close box, Alt+F4) as it reaches the
/// window; true when the window let itself be closed.
inline bool closeByWindowSystem(QWidget* window) {
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    return event.isAccepted();
}

class DialogFixture : public testing::Test {
protected:
    void SetUp() override {
        rl::SetDataFolders();
        rl::AppTitle = QStringLiteral("Runline v1.0.0");
        rl::AppVersion = QStringLiteral("v1.0.0");
        rl::OpenLogFile();
        rl::writeTextLines(
            path(rl::kSitesFileName),
            {QStringLiteral("London,/srv/sites/london,Active,0,,,/srv/sites/london,AC000000.def"),
             QStringLiteral("Paris,http://127.0.0.1:9/paris,active,1,,,ftp://127.0.0.1:9/paris,AC000000.def"),
             QStringLiteral(
                 "Berlin,http://127.0.0.1:9/berlin,active,2,,,http://127.0.0.1:9/b.php,AC000000.def")});
        rl::writeTextLines(path(rl::kMessagesFileName), {});
        ASSERT_TRUE(rl::SaveAgentConfigFile(rl::kDefaultProfileFile, QStringLiteral("Default"), profile()));
        rl::SetDefaultOptions();
    }
    void TearDown() override {
        delete dialog.data();
        rl::CloseLogFile();
    }

    /// The default profile the dialog opens on.
    virtual rl::AgentSettingsRecord profile() const { return sampleProfile(); }

    QString path(const QString& name) const { return QDir(rl::AllUsersDataFolder).filePath(name); }

    rl::frmConfig& open() {
        dialog = new rl::frmConfig;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return *dialog;
    }
    bool closed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }
    /// Stands as a modal window does, in an event loop of its own, while the dialog's Close is
    /// pressed as a screen reader presses it (no modal window stops that); after the loop, whether
    /// the dialog is still there, and hidden.
    struct Outlived {
        bool alive = false;
        bool hidden = false;
    };
    Outlived pressCloseWhileStanding() {
        QEventLoop modal;
        QTimer::singleShot(0, [&] { pressThroughTheAccessibilityBus(dialog->ui->butCancel); });
        QTimer::singleShot(600, &modal, &QEventLoop::quit);
        modal.exec();
        return {!dialog.isNull(), dialog && !dialog->isVisible()};
    }

    TempDataFolders folders;
    ScriptedMessageBoxes boxes;
    QPointer<rl::frmConfig> dialog;
};

} // namespace rltest
