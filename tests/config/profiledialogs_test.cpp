// The agent-settings menu of the configuration dialog through its widgets: saving the agent tabs
// as a new profile, loading a profile into them, refusing a damaged one, and deleting only what no
// Site uses.

#include "admin/config/frmAgentProfileLoad.h"
#include "admin/config/frmAgentProfileSave.h"
#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/data/sitesfile.h"
#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/config/configfixture.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;
using rltest::defaultProfile;
using rltest::receptionProfile;
using rltest::typeText;

namespace {

class ProfileDialogsTest : public rltest::ConfigFixture {};

TEST_F(ProfileDialogsTest, TheMenuOffersItsThreeCommands) {
    EXPECT_EQ(dialog->mnuAgentSettings[1]->text(), "&Load Agent settings profile...");
    EXPECT_TRUE(dialog->mnuAgentSettings[2]->isSeparator());
    EXPECT_EQ(dialog->mnuAgentSettings[3]->text(), "&Save current Agent settings ...");
    EXPECT_EQ(dialog->mnuAgentSettings[4]->text(), "Save current Agent settings &as ...");
    QStringList offered;
    seams().popupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions())
            offered << action->text();
        return nullptr;
    };
    dialog->butAgentSettings[1]->click();
    EXPECT_EQ(offered.size(), 4);
}

TEST_F(ProfileDialogsTest, SaveAsNewWritesAFreshFileWithTheTwentySevenLines) {
    // The first name drawn is taken already (in another letter case); the second is free.
    ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("ac111111.def"), QStringLiteral("Taken"), defaultProfile()));
    QList<double> draws;
    for (int d : {1, 1, 1, 1, 1, 1, 4, 0, 9, 2, 7, 5})
        draws << d / 9.0;
    seams().random = [&draws] { return draws.isEmpty() ? 0.5 : draws.takeFirst(); };

    dialog->optionHorizontal[1]->setChecked(true);
    dialog->ui->txtXPos->setText("12");
    dialog->ui->sliderSpeed->setValue(30);
    withDialog<frmAgentProfileSave>(4, [&](frmAgentProfileSave& save) {
        EXPECT_EQ(save.windowTitle(), "Save current Agent configuration options as new profile");
        EXPECT_EQ(save.txtSiteDescription->text(), "(Please enter description of current configuration options)");
        EXPECT_FALSE(save.butOk->isEnabled());
        save.txtSiteDescription->clear();
        EXPECT_FALSE(save.butOk->isEnabled());
        save.txtSiteDescription->setFocus();
        // "?" and an accented letter are refused; the pound sign, a comma and a double quote pass.
        typeText(save.txtSiteDescription, QString::fromUtf8("Front? desk, \"B\" \u00e9\u00a3"));
        EXPECT_EQ(save.txtSiteDescription->text(), QString::fromUtf8("Front desk, \"B\" \u00a3"));
        EXPECT_TRUE(save.butOk->isEnabled());
        save.butOk->click();
    });
    const QString description = QString::fromUtf8("Front desk, \"B\" \u00a3");
    EXPECT_EQ(dialog->ActiveProfileFile, "AC409275.def");
    EXPECT_EQ(dialog->ActiveProfileDescription, description);
    EXPECT_EQ(boxes.texts(), QStringList{"New Agent configuration profile, '" + description +
                                         "' has been successfully saved"});
    const QStringList golden = {description, "16777215", "0", "65535", "0", "255", "16777215", "30", "85",
                                "Runline Test Sans", "10", "0", "", "0", "1", "0", "", "", "1", "12", "800", "0",
                                "0", "0", "0", "0", ""};
    ASSERT_EQ(golden.size(), 27);
    EXPECT_EQ(rltest::fileBytes(path("AC409275.def")), joinLinesCrlf(golden));
    // Only the list is rebuilt: the new profile is offered to the Sites, and the heading names it.
    EXPECT_EQ(comboRows(), (QStringList{"Default", "Taken", "Reception", "Warehouse", description}));
    EXPECT_TRUE(dialog->labAgentSettings[1]->text().endsWith("Active profile '" + description + "'"));
}

TEST_F(ProfileDialogsTest, AFailedSaveKeepsTheActiveProfile) {
    withDialog<frmAgentProfileSave>(4, [&](frmAgentProfileSave& save) {
        save.txtSiteDescription->setText("Lobby");
        // A data folder that cannot be written (a file stands where a folder should).
        const QString folder = AllUsersDataFolder;
        AllUsersDataFolder = path(kSitesFileName);
        save.butOk->click();
        AllUsersDataFolder = folder;
    });
    EXPECT_EQ(dialog->ActiveProfileFile, kDefaultProfileFile);
    EXPECT_EQ(boxes.texts(), QStringList{"New Agent configuration profile, 'Lobby' wasn't successfully saved"});
}

TEST_F(ProfileDialogsTest, SaveWritesTheControlsOverTheActiveProfileAfterAsking) {
    dialog->ui->sliderFontSize->setValue(22);
    boxes.answer(MsgAnswer::No);
    dialog->mnuAgentSettings[3]->trigger();
    EXPECT_EQ(readTextLines(path(kDefaultProfileFile)).value(10), "10");
    boxes.answer(MsgAnswer::Yes);
    dialog->mnuAgentSettings[3]->trigger();
    EXPECT_EQ(readTextLines(path(kDefaultProfileFile)).value(10), "22");
    EXPECT_EQ(boxes.texts(),
              (QStringList{"Update the Agent settings profile 'Default' with the current Agent-specific settings?",
                           "Update the Agent settings profile 'Default' with the current Agent-specific settings?",
                           "Agent configuration profile, 'Default' has been successfully updated"}));
}

TEST_F(ProfileDialogsTest, LoadRestoresEveryControlAndCountsAsAChange) {
    ASSERT_FALSE(dialog->SettingsChanged);
    withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
        EXPECT_EQ(load.windowTitle(), "Load Agent configuration profile");
        ASSERT_EQ(load.lstSiteDefinitions->count(), 3);
        EXPECT_EQ(load.lstSiteDefinitions->item(0)->text(), "Default");
        EXPECT_FALSE(load.butOk->isEnabled());
        load.lstSiteDefinitions->setCurrentRow(row(load, "Reception"));
        EXPECT_TRUE(load.butOk->isEnabled());
        load.butOk->click();
    });
    EXPECT_EQ(boxes.texts(), QStringList{"Agent configuration profile 'Reception' successfully loaded"});
    EXPECT_EQ(dialog->ActiveProfileFile, "AC123456.def");
    EXPECT_EQ(dialog->ActiveProfileDescription, "Reception");
    EXPECT_EQ(dialog->profileFromControls(), receptionProfile());
    EXPECT_EQ(dialog->ui->lstSuppressedIPRanges->count(), 2);
    EXPECT_TRUE(dialog->optionHorizontal[1]->isChecked());
    EXPECT_TRUE(dialog->ui->txtXPos->isEnabled());
    EXPECT_FALSE(dialog->ui->sliderWidth->isEnabled());
    EXPECT_TRUE(dialog->labAgentSettings[0]->text().endsWith("Active profile 'Reception'"));
    EXPECT_TRUE(dialog->SettingsChanged);

    // OK then writes the loaded profile's own file.
    boxes.clear();
    dialog->butOk_Click();
    EXPECT_EQ(readTextLines(path("AC123456.def")), agentProfileLines("Reception", receptionProfile()));
}

// Loading another profile while the agent tabs differ from the active profile as it was loaded
// asks first: Yes saves the tabs over the active profile, No drops them, Cancel keeps everything
// (the list stays open). Tabs as loaded are not asked about.
TEST_F(ProfileDialogsTest, LoadAsksAboutUnsavedEditsOfTheActiveProfile) {
    enum Outcome { Yes, No, Cancel };
    const QString question = QStringLiteral(
        "The Agent settings have been changed since the profile 'Default' was loaded!\n\nDo you wish to "
        "save the changes to that profile before loading another one?");
    const QString loaded = QStringLiteral("Agent configuration profile 'Reception' successfully loaded");
    const QStringList defaultLines = readTextLines(path(kDefaultProfileFile));
    for (Outcome outcome : {Yes, No, Cancel}) {
        SCOPED_TRACE(outcome == Yes ? "Yes" : outcome == No ? "No" : "Cancel");
        writeTextLines(path(kDefaultProfileFile), defaultLines);
        delete dialog.data();
        dialog = new frmConfig;
        dialog->show();
        boxes.clear();
        // One option ticked on the agent tabs, not saved.
        ASSERT_FALSE(dialog->ui->chkRemoveSendToTrayFromAgent->isChecked());
        dialog->ui->chkRemoveSendToTrayFromAgent->click();
        boxes.answer(outcome == Yes ? MsgAnswer::Yes : outcome == No ? MsgAnswer::No : MsgAnswer::Cancel);
        withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
            load.lstSiteDefinitions->setCurrentRow(row(load, "Reception"));
            load.butOk->click();
            EXPECT_EQ(QApplication::activeModalWidget() == &load, outcome == Cancel);
        });
        const QStringList shown = boxes.texts();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown[0], question);
        EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNoCancel);
        if (outcome == Cancel) {
            EXPECT_EQ(shown.size(), 1);
            EXPECT_EQ(dialog->ActiveProfileFile, kDefaultProfileFile);
            EXPECT_TRUE(dialog->ui->chkRemoveSendToTrayFromAgent->isChecked());
            EXPECT_EQ(readTextLines(path(kDefaultProfileFile)), defaultLines);
            continue;
        }
        EXPECT_EQ(shown.mid(1), QStringList{loaded});
        EXPECT_EQ(dialog->ActiveProfileFile, "AC123456.def");
        EXPECT_EQ(dialog->profileFromControls(), receptionProfile());
        AgentSettingsRecord ticked = defaultProfile();
        ticked.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = 1;
        EXPECT_EQ(readTextLines(path(kDefaultProfileFile)),
                  outcome == Yes ? agentProfileLines("Default", ticked) : defaultLines);

        // The tabs as the profile was loaded: the next load asks nothing.
        boxes.clear();
        withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
            load.lstSiteDefinitions->setCurrentRow(row(load, "Warehouse"));
            load.butOk->click();
        });
        EXPECT_EQ(boxes.texts(), QStringList{"Agent configuration profile 'Warehouse' successfully loaded"});
    }
}

// The lists stay within their rows (the Sites tab's 50 besides the default, the load dialog's 100)
// and show a long description cut, as the file's head gives it.
TEST_F(ProfileDialogsTest, TheProfileListsKeepTheirRowsAndCutLongDescriptions) {
    const QString longDescription = QStringLiteral("Floor 3 ") + QString(64 * 1024 - 700, QLatin1Char('x'));
    ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC000001.def"), longDescription, receptionProfile()));
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC%1.def").arg(500000 + i),
                                        QStringLiteral("Profile %1").arg(i), receptionProfile()));
    delete dialog.data();
    dialog = new frmConfig;
    dialog->show();
    const QString cut = QStringLiteral("Floor 3 ") + QString(117, QLatin1Char('x')) + QStringLiteral("...");
    EXPECT_EQ(dialog->AgentProfileLastRow, 50);
    ASSERT_EQ(dialog->ui->comboAgentConfig->count(), 51);
    EXPECT_EQ(dialog->ui->comboAgentConfig->itemText(1), cut);
    withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
        ASSERT_EQ(load.lstSiteDefinitions->count(), 100);
        EXPECT_EQ(load.ProfileFiles.size(), 100);
        EXPECT_EQ(load.lstSiteDefinitions->item(0)->text(), "Default");
        EXPECT_EQ(load.lstSiteDefinitions->item(1)->text(), cut);
        EXPECT_EQ(load.ProfileFiles[1], "AC000001.def");
        // The profile loads whole, its description as the file holds it.
        load.lstSiteDefinitions->setCurrentRow(1);
        load.butOk->click();
    });
    EXPECT_EQ(dialog->ActiveProfileFile, "AC000001.def");
    EXPECT_EQ(dialog->ActiveProfileDescription, longDescription);
}

TEST_F(ProfileDialogsTest, ADamagedOrMissingProfileChangesNothing) {
    QStringList shortFile = agentProfileLines("Half", receptionProfile()).mid(0, 20);
    writeTextLines(path("AC333333.def"), shortFile);
    QStringList overflow = agentProfileLines("Huge", receptionProfile());
    overflow[8] = "99999999"; // a width that no 16-bit field holds
    writeTextLines(path("AC444444.def"), overflow);
    const AgentSettingsRecord before = dialog->profileFromControls();
    for (const char* description : {"Half", "Huge"}) {
        boxes.clear();
        withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
            load.lstSiteDefinitions->setCurrentRow(row(load, description));
            load.butOk->click();
            // The load dialog stays open on the refusal.
            EXPECT_EQ(QApplication::activeModalWidget(), &load);
        });
        ASSERT_EQ(boxes.shown().size(), 1) << description;
        EXPECT_TRUE(boxes.texts().first().contains("damaged or incomplete")) << description;
        EXPECT_EQ(boxes.shown().first().icon, MsgIcon::Exclamation);
        EXPECT_EQ(dialog->ActiveProfileFile, kDefaultProfileFile);
        EXPECT_EQ(dialog->ActiveProfileDescription, "Default");
        EXPECT_EQ(dialog->profileFromControls(), before) << description;
    }
}

TEST_F(ProfileDialogsTest, AProfileWhoseLogoIsMissingLoadsWithoutIt) {
    AgentSettingsRecord logo = receptionProfile();
    logo.INCLUDELOGOONAGENTMESSAGE = 1;
    logo.AGENTLOGOPATH = QDir(AllUsersDataFolder).filePath("gone.png");
    ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC555555.def"), QStringLiteral("Logo"), logo));
    withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
        load.lstSiteDefinitions->setCurrentRow(row(load, "Logo"));
        load.butOk->click();
    });
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.texts()[0].contains("loaded without its logo"));
    EXPECT_EQ(boxes.texts()[1], "Agent configuration profile 'Logo' successfully loaded");
    EXPECT_EQ(dialog->ActiveProfileFile, "AC555555.def");
    EXPECT_TRUE(dialog->ui->imgLogo->pixmap().isNull());
    // The profile keeps naming its logo.
    EXPECT_EQ(dialog->profileFromControls(), logo);
}

TEST_F(ProfileDialogsTest, DeleteIsRefusedForAProfileInUseOrActive) {
    // Warehouse is named by no Site on disk, but by a Site saved in the dialog only.
    dialog->ui->vScrollSites->setValue(0);
    dialog->butSite_Click(2);
    dialog->ui->comboAgentConfig->setCurrentIndex(dialog->ReturnAgentConfigIndex("AC222222.def"));
    dialog->butSite_Click(3);
    ASSERT_EQ(dialog->SiteSlots[0].AgentProfile, "AC222222.def");

    const struct {
        const char* description;
        const char* refusal;
    } cases[] = {
        // On disk as "ac123456.DEF" and "AC123456.def".
        {"Reception", "The Agent configuration profile 'Reception' appears to be in use by 2 Site(s) and therefore "
                      "cannot be deleted\r\n\r\nAgent configuration profiles can only be deleted if they're not "
                      "currently in use"},
        {"Warehouse", "The Agent configuration profile 'Warehouse' appears to be in use by 1 Site(s) and therefore "
                      "cannot be deleted\r\n\r\nAgent configuration profiles can only be deleted if they're not "
                      "currently in use"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
            load.lstSiteDefinitions->setCurrentRow(row(load, c.description));
            EXPECT_TRUE(load.labDelete->isEnabled());
            load.labDelete_Click();
            EXPECT_EQ(load.lstSiteDefinitions->count(), 3);
        });
        EXPECT_EQ(boxes.texts(), QStringList{c.refusal}) << c.description;
    }
    EXPECT_TRUE(QFile::exists(path("AC123456.def")));
    EXPECT_TRUE(QFile::exists(path("AC222222.def")));

    // A Site being edited counts with the profile it shows, saved or not.
    dialog->ui->vScrollSites->setValue(2);
    dialog->butSite_Click(2);
    ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC666666.def"), QStringLiteral("Annex"), defaultProfile()));
    dialog->GetAgentProfileList();
    dialog->ui->comboAgentConfig->setCurrentIndex(dialog->ReturnAgentConfigIndex("AC666666.def"));
    EXPECT_EQ(dialog->profileUseCount("ac666666.def"), 1);
    dialog->butSite_Click(4);
    EXPECT_EQ(dialog->profileUseCount("ac666666.def"), 0);
}

TEST_F(ProfileDialogsTest, DeleteTakesOnlyAFreeProfileThatIsNotActiveAfterAsking) {
    ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC777777.def"), QStringLiteral("Spare"), defaultProfile()));
    dialog->ActiveProfileFile = QStringLiteral("ac777777.DEF");
    boxes.answer(MsgAnswer::Ok);
    boxes.answer(MsgAnswer::No);
    boxes.answer(MsgAnswer::Yes);
    withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
        // The default profile's row: the link is grey and does nothing.
        load.lstSiteDefinitions->setCurrentRow(0);
        EXPECT_FALSE(load.labDelete->isEnabled());
        EXPECT_TRUE(load.labDelete->styleSheet().contains("128, 128, 128"));
        // The active profile's row: grey as well, and the refusal stands behind it.
        load.lstSiteDefinitions->setCurrentRow(row(load, "Spare"));
        EXPECT_FALSE(load.labDelete->isEnabled());
        EXPECT_TRUE(load.labDelete->styleSheet().contains("128, 128, 128"));
        load.labDelete_Click();
        EXPECT_TRUE(QFile::exists(path("AC777777.def")));
        // Not active, it is free: No keeps it, Yes deletes it and the list follows.
        dialog->ActiveProfileFile = kDefaultProfileFile;
        load.RefreshButtons();
        EXPECT_TRUE(load.labDelete->isEnabled());
        EXPECT_TRUE(load.labDelete->styleSheet().contains("0, 0, 255"));
        load.labDelete_Click();
        EXPECT_TRUE(QFile::exists(path("AC777777.def")));
        load.labDelete_Click();
        EXPECT_FALSE(QFile::exists(path("AC777777.def")));
        EXPECT_EQ(row(load, "Spare"), -1);
        EXPECT_FALSE(load.butOk->isEnabled());
    });
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.texts()[0], "The Agent configuration profile 'Spare' is the active profile and therefore cannot "
                                "be deleted");
    EXPECT_EQ(boxes.texts()[1], "Are you sure you wish to delete the Agent configuration profile 'Spare' ?");
    EXPECT_EQ(boxes.shown()[1].defaultButton, 1);
}

TEST_F(ProfileDialogsTest, ASiteBeingEditedKeepsItsEditsAfterSaveAs) {
    dialog->ui->vScrollSites->setValue(1);
    dialog->butSite_Click(2);
    dialog->ui->txtSiteName->setText("Paris Nord");
    dialog->ui->comboAgentConfig->setCurrentIndex(dialog->ReturnAgentConfigIndex("AC222222.def"));
    withDialog<frmAgentProfileSave>(4, [&](frmAgentProfileSave& save) {
        save.txtSiteDescription->setText("Atrium");
        save.butOk->click();
    });
    EXPECT_EQ(dialog->ui->txtSiteName->text(), "Paris Nord");
    EXPECT_EQ(dialog->ui->comboAgentConfig->currentText(), "Warehouse");
    EXPECT_TRUE(comboRows().contains("Atrium"));
}

} // namespace

namespace {

TEST_F(ProfileDialogsTest, ANameSourceThatFindsNoFreeNameEndsInAFailedSave) {
    // Every draw gives "AC000000.def", which exists: the search gives up instead of hanging.
    seams().random = [] { return 0.0; };
    EXPECT_EQ(newAgentProfileFileName(), QString());
    withDialog<frmAgentProfileSave>(4, [&](frmAgentProfileSave& save) {
        save.txtSiteDescription->setText("Lobby");
        save.butOk->click();
    });
    EXPECT_EQ(dialog->ActiveProfileFile, kDefaultProfileFile);
    EXPECT_EQ(boxes.texts(), QStringList{"New Agent configuration profile, 'Lobby' wasn't successfully saved"});
    EXPECT_EQ(readTextLines(path(kDefaultProfileFile)), agentProfileLines("Default", defaultProfile()));
}

TEST_F(ProfileDialogsTest, ADoubleClickOrOkWithoutARowLoadsNothing) {
    withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
        load.lstSiteDefinitions->setCurrentRow(-1);
        load.butOk_Click();
        EXPECT_EQ(QApplication::activeModalWidget(), &load);
    });
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(dialog->ActiveProfileFile, kDefaultProfileFile);
    // Cancelled, the load still counts as a change, as the dialog has always done.
    EXPECT_TRUE(dialog->SettingsChanged);
}

} // namespace
