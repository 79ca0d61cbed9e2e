/*
 * Opens the configuration dialog over a Sites file whose profile file names differ only in letter
 * case. SetUp first lets DialogFixture build the folders and save the default profile through
 * profile(), which here returns defaultProfile(). It then replaces the Sites file and saves two
 * more profiles, and only after that creates and shows the dialog. withDialog triggers an
 * agent-settings menu item and reaches the modal dialog it opens through a zero-delay timer, and
 * row and comboRows read list texts for a test's checks.
 */
#pragma once

// The configuration dialog opened on the dialog fixture's folders with three Sites, the default
// profile and two more ("Reception", used by two Sites in two letter cases, and "Warehouse", used
// by none).

#include "admin/config/frmAgentProfileLoad.h"
#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "tests/config/dialogfixture.h"

#include "admin/data/sitesfile.h"
#include "admin/data/messagesfile.h"
#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace rltest {

using namespace rl;

// The profile DialogFixture saves as the default one, through the profile() override below; any
// field not set here keeps the value AgentSettingsRecord is built with.
inline AgentSettingsRecord defaultProfile() {
    AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 16777215;
    s.INFORMATIONALFOREGROUND = 0;
    s.WARNINGBACKGROUND = 65535;
    s.WARNINGFOREGROUND = 0;
    s.CRITICALBACKGROUND = 255;
    s.CRITICALFOREGROUND = 16777215;
    s.DEFAULTRUNLINESPEED = 20;
    s.MESSAGEWIDTHPERCENT = 85;
    s.MESSAGEFONTFAMILY = QStringLiteral("Runline Test Sans");
    s.MESSAGEFONTSIZE = 10;
    s.MESSAGEPIXELSPERTICK = 1;
    s.XAXISABSOLUTEPOSITIONFROMLEFT = 0;
    s.XAXISABSOLUTEWIDTH = 800;
    s.YAXISABSOLUTEPOSITIONFROMTOP = 0;
    s.YAXISOFFSETPERCENT = 0;
    return s;
}

// A profile unlike the default in every value.
inline AgentSettingsRecord receptionProfile() {
    AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 9192960;
    s.INFORMATIONALFOREGROUND = 16777214;
    s.WARNINGBACKGROUND = 49407;
    s.WARNINGFOREGROUND = 1;
    s.CRITICALBACKGROUND = 192;
    s.CRITICALFOREGROUND = 65280;
    s.DEFAULTRUNLINESPEED = 45;
    s.MESSAGEWIDTHPERCENT = 60;
    s.MESSAGEFONTFAMILY = QStringLiteral("Runline Other Serif");
    s.MESSAGEFONTSIZE = 18;
    s.SUPPRESSAGENTONFULLSCREENAPP = 1;
    s.SUPPRESSAGENTONIPRANGES = QStringLiteral("10.0.0.1-10.0.0.9|192.168.1.1-192.168.1.254");
    s.ALLOWUSERTOUNLOADAGENT = 1;
    s.MESSAGEPIXELSPERTICK = 3;
    s.SHOWCUSTOMAGENTMENUCHOICE = 1;
    s.MENUCHOICETEXT = QStringLiteral(" Status page ");
    s.MENUCHOICEURL = QStringLiteral("http://intranet.example/status");
    s.XAXISPERCENTAGEMODE = true;
    s.XAXISABSOLUTEPOSITIONFROMLEFT = 40;
    s.XAXISABSOLUTEWIDTH = 600;
    s.YAXISPERCENTAGEMODE = true;
    s.YAXISABSOLUTEPOSITIONFROMTOP = 120;
    s.YAXISOFFSETPERCENT = 16;
    s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = 1;
    s.INCLUDELOGOONAGENTMESSAGE = 0;
    s.AGENTLOGOPATH = QStringLiteral("/usr/share/runline/logo.png");
    return s;
}

// Types each character as a key press, whatever keyboard would have it.
inline void typeText(QWidget* box, const QString& text) {
    // Each QChar goes as one key press with no key code, the character as the event's text, and no
    // release, so only a widget that reads the event's text takes it; a character outside the
    // basic plane arrives as two surrogate presses.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

class ConfigFixture : public DialogFixture {
protected:
    rl::AgentSettingsRecord profile() const override { return defaultProfile(); }
    void SetUp() override {
        DialogFixture::SetUp();
        // Replaces the base fixture's Sites file: Paris names the Reception file as "ac123456.DEF"
        // and Rome as "AC123456.def", while London names AC000000.def.
        writeTextLines(path(kSitesFileName),
                       {QStringLiteral("London,/srv/sites/london,Active,0,,,/srv/sites/london,AC000000.def"),
                        QStringLiteral("Paris,/srv/sites/paris,Active,0,,,/srv/sites/paris,ac123456.DEF"),
                        QStringLiteral("Rome,/srv/sites/rome,Active,0,,,/srv/sites/rome,AC123456.def")});
        // A failed save ends SetUp here and gtest then skips the test body, so no dialog is
        // created.
        ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC123456.def"), QStringLiteral("Reception"),
                                        receptionProfile()));
        // Warehouse holds the same record as Reception, so the two differ only in file and name.
        ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC222222.def"), QStringLiteral("Warehouse"),
                                        receptionProfile()));
        // Unlike DialogFixture::open, no WA_DeleteOnClose is set, so closing does not delete the
        // dialog; the base TearDown deletes it through the QPointer.
        dialog = new frmConfig;
        dialog->show();
        boxes.clear();
    }

    /// Chooses a menu item whose dialog is modal, and acts on the dialog once it is up.
    template <typename Dialog>
    void withDialog(int item, const std::function<void(Dialog&)>& act) {
        bool reached = false;
        // The timer fires in the modal dialog's own event loop, which starts inside the handler
        // that trigger() runs, so act works on the dialog while it is up; a failed ASSERT_NE
        // leaves only this lambda.
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(modal, nullptr);
            reached = true;
            act(*modal);
            // Whatever the test left open is closed, so that the menu's handler can go on.
            if (QApplication::activeModalWidget() == modal)
                modal->reject();
        });
        // trigger() runs the handler at once; if no modal loop started, the timer has not yet
        // fired when it returns and reached stays false.
        dialog->mnuAgentSettings[item]->trigger();
        EXPECT_TRUE(reached);
    }
    // Exact, case-sensitive match on item text; the first matching row wins, and -1 means none.
    static int row(const frmAgentProfileLoad& load, const QString& description) {
        for (int i = 0; i < load.lstSiteDefinitions->count(); ++i)
            if (load.lstSiteDefinitions->item(i)->text() == description)
                return i;
        return -1;
    }
    QStringList comboRows() const {
        QStringList rows;
        for (int i = 0; i < dialog->ui->comboAgentConfig->count(); ++i)
            rows << dialog->ui->comboAgentConfig->itemText(i);
        return rows;
    }

};

} // namespace rltest
