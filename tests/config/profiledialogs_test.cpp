// The agent-settings menu of the configuration dialog through its widgets: saving the agent tabs
// as a new profile, loading a profile into them, refusing a damaged one, and deleting only what no
// Site uses.

#include "admin/config/frmAgentProfileLoad.h"
#include "admin/config/frmAgentProfileSave.h"
#include "admin/config/frmConfig.h"
#include "admin/config/iprangeeditor.h"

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
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

using namespace rl;
using rltest::defaultProfile;
using rltest::receptionProfile;
using rltest::typeText;

namespace {

class ProfileDialogsTest : public rltest::ConfigFixture {
protected:
    /// The dialog opened afresh on the files as they are now.
    void reopen() {
        delete dialog.data();
        dialog = new frmConfig;
        dialog->show();
    }
    /// The dialog opened afresh on the default profile's lines, with one option of the agent tabs
    /// ticked and not saved, and the next box to be answered with answer.
    void reopenWithOneTick(const QStringList& defaultLines, QCheckBox* Ui::frmConfig::*option, MsgAnswer answer) {
        writeTextLines(path(kDefaultProfileFile), defaultLines);
        reopen();
        boxes.clear();
        QCheckBox* box = (*dialog->ui).*option;
        ASSERT_FALSE(box->isChecked());
        box->click();
        boxes.answer(answer);
    }
    /// Profile... > Load, the profile of this description chosen and OK clicked.
    void loadProfile(const QString& description) {
        withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
            load.lstSiteDefinitions->setCurrentRow(row(load, description));
            load.butOk->click();
        });
    }
};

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

// The dialog's Close pressed as a screen reader presses it (no modal window stops that) while
// something the dialog raised from the agent tabs stands: a box, the colour or logo dialog, the
// Profile... menu or a profile dialog. Close asks about the edit as ever (answered "No"); the
// dialog goes, but is deleted only once the code that raised the window has ended with its answer:
// deleted inside, that code went on with the freed dialog.
TEST_F(ProfileDialogsTest, ACloseWhileSomethingTheDialogRaisedStandsWaitsForTheCodeThatRaisedIt) {
    QTemporaryDir folder;
    const QString logo = folder.filePath("logo.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(logo));
    bool stood = false;
    Outlived afterTheClose;
    const auto stand = [&] {
        stood = true;
        afterTheClose = pressCloseWhileStanding();
    };
    const auto standInTheProfileDialog = [&] {
        QTimer::singleShot(0, [&] {
            stand();
            if (auto* profileDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                profileDialog->reject();
        });
    };
    const struct {
        const char* raised;
        const char* box; // the box that stands, answered "Yes"; none for the other windows
        std::function<void(frmConfig&)> raise;
    } cases[] = {
        {"the logo's Clear question", "Clear selected logo?", [](frmConfig& d) { d.butLogoClear_Click(); }},
        {"the profile's Save question", "Update the Agent settings profile",
         [](frmConfig& d) { d.mnuAgentSettings[3]->trigger(); }},
        {"the colour dialog", nullptr, [](frmConfig& d) { d.labColourChoose_Click(0); }},
        {"the logo's file dialog", nullptr, [](frmConfig& d) { d.butLogoSelect_Click(); }},
        {"the Profile... menu", nullptr, [](frmConfig& d) { d.butAgentSettings[0]->click(); }},
        {"the profile Load dialog", nullptr,
         [&](frmConfig& d) {
             standInTheProfileDialog();
             d.mnuAgentSettings[1]->trigger();
         }},
        {"the profile Save as dialog", nullptr,
         [&](frmConfig& d) {
             standInTheProfileDialog();
             d.mnuAgentSettings[4]->trigger();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raised);
        if (!dialog) {
            dialog = new frmConfig;
            dialog->show();
        }
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        stood = false;
        afterTheClose = {};
        QStringList asked;
        seams().messageBox = [&](const MessageBoxRequest& request) {
            asked << request.text;
            if (stood || !c.box || !request.text.contains(QLatin1String(c.box)))
                return MsgAnswer::No;
            stand();
            return MsgAnswer::Yes;
        };
        seams().chooseColour = [&](const QColor&) -> std::optional<QColor> {
            stand();
            return QColor(Qt::red);
        };
        seams().openFileName = [&](const FileDialogRequest&) {
            stand();
            return logo;
        };
        // As the real menu does, it reads its choice once its loop has ended.
        seams().popupMenu = [&](QMenu& menu, const QPoint&) {
            stand();
            return menu.activeAction();
        };
        // An edit not yet saved: the Close asks about it as ever.
        dialog->ui->chkRemoveSendToTrayFromAgent->click();
        c.raise(*dialog);
        QTest::qWait(800);
        ASSERT_TRUE(stood) << asked.join(" | ").toStdString();
        EXPECT_TRUE(
            asked.contains("Changes to the Runline configuration have been made!\n\nDo you wish to save "
                           "the changes before closing this dialog?"))
            << asked.join(" | ").toStdString();
        EXPECT_TRUE(afterTheClose.alive) << "the dialog was deleted under the code that raised the window";
        EXPECT_TRUE(afterTheClose.hidden);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << "the dialog stayed open";
    }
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

// Another console saves a profile under the very name this one found free, after its look and
// before its store: theirs is kept, and this profile takes the next free name. The store's opening
// of its new file is held (a fanotify permission event) until theirs is there.
TEST_F(ProfileDialogsTest, SaveAsKeepsAProfileAnotherConsoleSavedUnderItsNameMeanwhile) {
    QList<double> draws;
    for (int d : {1, 1, 1, 1, 1, 1, 4, 0, 9, 2, 7, 5})
        draws << d / 9.0;
    seams().random = [&draws] { return draws.isEmpty() ? 0.5 : draws.takeFirst(); };
    const QString taken = path(QStringLiteral("AC111111.def"));
    const QByteArray theirs = joinLinesCrlf(agentProfileLines(QStringLiteral("Theirs"), defaultProfile()));
    // Made aside first, then renamed into place: a rename opens nothing the watch would hold.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir(QStringLiteral("aside")));
    const QString aside = path(QStringLiteral("aside/AC111111.def"));
    ASSERT_TRUE(rltest::putBytes(aside, theirs));

    const int watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (watch < 0)
        GTEST_SKIP() << "no fanotify permission events here (root only)";
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    const QByteArray folder = QFile::encodeName(AllUsersDataFolder);
    ASSERT_EQ(::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.constData()),
              0);
    std::atomic<bool> done{false};
    bool stored = false;
    std::thread otherConsole([&] {
        while (!done) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 50) != 1)
                continue;
            alignas(fanotify_event_metadata) char buffer[4096];
            ssize_t got = ::read(watch, buffer, sizeof buffer);
            for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, got);
                 event = FAN_EVENT_NEXT(event, got)) {
                const QString opened = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(event->fd)).symLinkTarget();
                // The store of the first name drawn opens its new file beside it: theirs comes now.
                if (!stored && opened.startsWith(taken + QLatin1Char('.'))) {
                    stored = !QFile::exists(taken) &&
                             ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(taken).constData()) == 0;
                }
                const fanotify_response allow{event->fd, FAN_ALLOW};
                (void)!::write(watch, &allow, sizeof allow);
                ::close(event->fd);
            }
        }
    });
    withDialog<frmAgentProfileSave>(4, [&](frmAgentProfileSave& save) {
        save.txtSiteDescription->setText("Lobby");
        save.butOk->click();
    });
    done = true;
    otherConsole.join();
    ::fanotify_mark(watch, FAN_MARK_REMOVE, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.constData());
    ASSERT_TRUE(stored) << "the save never opened its new file under the first name";

    EXPECT_EQ(rltest::fileBytes(taken), theirs);
    EXPECT_EQ(dialog->ActiveProfileFile, "AC409275.def");
    EXPECT_EQ(readTextLines(path("AC409275.def")).value(0), "Lobby");
    EXPECT_EQ(boxes.texts(), QStringList{"New Agent configuration profile, 'Lobby' has been successfully saved"});
    // Nothing of the first store is left beside it.
    EXPECT_EQ(QDir(AllUsersDataFolder).entryList({QStringLiteral("AC*")}, QDir::Files | QDir::Hidden),
              (QStringList{"AC000000.def", "AC111111.def", "AC123456.def", "AC222222.def", "AC409275.def"}));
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
        reopenWithOneTick(defaultLines, &Ui::frmConfig::chkRemoveSendToTrayFromAgent,
                          outcome == Yes ? MsgAnswer::Yes : outcome == No ? MsgAnswer::No : MsgAnswer::Cancel);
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
        loadProfile("Warehouse");
        EXPECT_EQ(boxes.texts(), QStringList{"Agent configuration profile 'Warehouse' successfully loaded"});
    }
}

// An edit of the active profile, then Profile... > Load of another profile or of the active one
// itself, answered Yes, No or Cancel: the tabs show the file as it stands after the answer, and OK
// writes what the tabs show, so no answer undoes what it saved.
TEST_F(ProfileDialogsTest, LoadingAfterAnEditShowsTheFileAsTheAnswerLeftIt) {
    enum Outcome { Yes, No, Cancel };
    const char* const outcomes[] = {"Yes", "No", "Cancel"};
    const QStringList defaultLines = readTextLines(path(kDefaultProfileFile));
    const QStringList warehouseLines = readTextLines(path("AC222222.def"));
    AgentSettingsRecord ticked = defaultProfile();
    ticked.ALLOWUSERTOUNLOADAGENT = 1;
    for (bool itself : {false, true})
        for (Outcome outcome : {Yes, No, Cancel}) {
            SCOPED_TRACE(std::string(itself ? "the active profile" : "another profile") + ", " + outcomes[outcome]);
            reopenWithOneTick(defaultLines, &Ui::frmConfig::chkAllowUserToUnloadAgent,
                              outcome == Yes ? MsgAnswer::Yes : outcome == No ? MsgAnswer::No : MsgAnswer::Cancel);
            withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
                load.lstSiteDefinitions->setCurrentRow(row(load, itself ? "Default" : "Warehouse"));
                load.butOk->click();
            });
            // The file after the answer: saved with the tick on Yes only.
            const QStringList defaultAfter = outcome == Yes ? agentProfileLines("Default", ticked) : defaultLines;
            EXPECT_EQ(readTextLines(path(kDefaultProfileFile)), defaultAfter);
            // The tabs: the loaded file, or the edit kept on Cancel.
            const bool loaded = outcome != Cancel;
            const AgentSettingsRecord shown = !loaded  ? ticked
                                              : itself ? (outcome == Yes ? ticked : defaultProfile())
                                                       : receptionProfile();
            EXPECT_EQ(dialog->profileFromControls(), shown);
            EXPECT_EQ(dialog->ActiveProfileFile, loaded && !itself ? "AC222222.def" : kDefaultProfileFile);

            boxes.clear();
            dialog->butOk_Click();
            EXPECT_EQ(readTextLines(path(kDefaultProfileFile)),
                      loaded && !itself ? defaultAfter : agentProfileLines("Default", shown));
            EXPECT_EQ(readTextLines(path("AC222222.def")), warehouseLines);
        }
}

// A range typed in the address boxes and not added belongs to the profile it was typed for: a whole
// one counts as an edit in the Load question (Yes adds it to that profile and saves it, No drops
// it), one the add button refuses is shown its refusal with the offer to discard it or stay, and
// the loaded profile starts with empty boxes.
TEST_F(ProfileDialogsTest, ATypedRangeStaysWithItsProfile) {
    const QString refusal = rangeRefusal(RangeCheck::Reversed);
    const struct {
        const char* name;
        const char* start;
        const char* end;
        MsgAnswer answer;
        bool loads;
        const char* defaultRanges; // line 13 of the default profile afterwards
    } cases[] = {
        {"whole, Yes", "10.0.0.1", "10.0.0.9", MsgAnswer::Yes, true, "10.0.0.1-10.0.0.9"},
        {"whole, No", "10.0.0.1", "10.0.0.9", MsgAnswer::No, true, ""},
        {"whole, Cancel", "10.0.0.1", "10.0.0.9", MsgAnswer::Cancel, false, ""},
        {"reversed, discarded", "10.0.0.9", "10.0.0.1", MsgAnswer::Yes, true, ""},
        {"reversed, kept", "10.0.0.9", "10.0.0.1", MsgAnswer::No, false, ""},
        {"start only, discarded", "10.0.0.1", "", MsgAnswer::Yes, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeTextLines(path(kDefaultProfileFile), agentProfileLines("Default", defaultProfile()));
        reopen();
        boxes.clear();
        const char* const typed[] = {c.start, c.end};
        for (int i = 0; i < 2; ++i) {
            dialog->mskIP[i]->setFocus();
            dialog->mskIP[i]->clear();
            dialog->mskIP[i]->setCursorPosition(0);
            QTest::keyClicks(dialog->mskIP[i], QString::fromLatin1(typed[i]));
        }
        const QString typedStart = dialog->mskIP[0]->text();
        boxes.answer(c.answer);
        loadProfile("Warehouse");
        ASSERT_FALSE(boxes.texts().isEmpty());
        const QString asked = boxes.texts().first();
        if (QString(c.name).startsWith("whole")) {
            EXPECT_TRUE(asked.contains("The IP range '10.0.0.1-10.0.0.9' has been entered but not added"))
                << asked.toStdString();
            EXPECT_TRUE(asked.startsWith("The Agent settings have been changed since the profile 'Default'"));
        } else if (QString(c.name).startsWith("reversed")) {
            EXPECT_TRUE(asked.startsWith(refusal)) << asked.toStdString();
        } else {
            EXPECT_TRUE(asked.startsWith(rangeRefusal(RangeCheck::Malformed))) << asked.toStdString();
        }
        EXPECT_EQ(dialog->ActiveProfileFile, c.loads ? "AC222222.def" : kDefaultProfileFile);
        EXPECT_EQ(readTextLines(path(kDefaultProfileFile)).value(12), c.defaultRanges);
        if (c.loads) {
            EXPECT_TRUE(addressBoxEmpty(dialog->mskIP[0]->text()));
            EXPECT_TRUE(addressBoxEmpty(dialog->mskIP[1]->text()));
            EXPECT_EQ(dialog->ui->lstSuppressedIPRanges->count(), 2);
        } else {
            EXPECT_EQ(dialog->mskIP[0]->text(), typedStart);
        }
    }
}

// What the Load question compares the tabs with follows every save of the active profile: after
// Save (the active profile updated) or Save as (a new one), loading another asks nothing.
TEST_F(ProfileDialogsTest, ASaveSettlesTheEditsTheLoadQuestionAsksAbout) {
    for (int item : {3, 4}) {
        SCOPED_TRACE(item == 3 ? "Save" : "Save as");
        reopen();
        dialog->ui->chkAllowUserToUnloadAgent->click();
        if (item == 3) {
            boxes.answer(MsgAnswer::Yes);
            dialog->mnuAgentSettings[3]->trigger();
        } else {
            withDialog<frmAgentProfileSave>(4, [&](frmAgentProfileSave& save) {
                save.txtSiteDescription->setText("Lobby");
                save.butOk->click();
            });
        }
        boxes.clear();
        loadProfile("Warehouse");
        EXPECT_EQ(boxes.texts(), QStringList{"Agent configuration profile 'Warehouse' successfully loaded"});
    }
}

// Another console saves the active profile between the dialog's read and a profile command's write
// (while the command's own question stands): Profile... > Save and the save offered before loading
// another profile ask about it as OK does, and write over it only on No. Only a write that happened
// counts as the dialog's own bytes, so the OK that follows asks again when nothing was written.
TEST_F(ProfileDialogsTest, AProfileCommandWritesOverAnotherConsolesSaveOnlyWhenTold) {
    enum Route { Save, SaveBeforeLoading };
    const char* const routes[] = {"Save", "the save before loading"};
    const struct {
        MsgAnswer answer;
        const char* name;
    } answers[] = {{MsgAnswer::No, "No"}, {MsgAnswer::Yes, "Yes"}, {MsgAnswer::Cancel, "Cancel"}};
    const QString changed = QStringLiteral(
        "'AC000000.def' has been changed since this dialog read it (by another console or an import).\n\n"
        "Do you wish to keep the other change?\n\nYes: the file is read into this dialog again and you go on "
        "editing; your own changes to the Agent settings of the profile 'Default' are lost, your other "
        "changes are kept.\nNo: your changes are saved over it.\nCancel: nothing is saved or read, and you "
        "go on editing.");
    const QString saved = QStringLiteral("Changes to the Runline configuration have now been saved and will "
                                         "take effect the next time Runline is launched");
    const QStringList defaultLines = readTextLines(path(kDefaultProfileFile));
    AgentSettingsRecord theirs = defaultProfile();
    theirs.MESSAGEFONTSIZE = 30;
    const QStringList theirLines = agentProfileLines("Default", theirs);
    AgentSettingsRecord ticked = defaultProfile();
    ticked.ALLOWUSERTOUNLOADAGENT = 1;
    const auto scripted = seams().messageBox;
    const auto restore = qScopeGuard([scripted] { seams().messageBox = scripted; });
    bool otherConsoleSaves = false;
    seams().messageBox = [&](const MessageBoxRequest& request) {
        if (std::exchange(otherConsoleSaves, false))
            writeTextLines(path(kDefaultProfileFile), theirLines);
        return scripted(request);
    };
    for (Route route : {Save, SaveBeforeLoading})
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(routes[route]) + ", " + a.name);
            reopenWithOneTick(defaultLines, &Ui::frmConfig::chkAllowUserToUnloadAgent, MsgAnswer::Yes);
            boxes.answer(a.answer);
            otherConsoleSaves = true;
            if (route == Save)
                dialog->mnuAgentSettings[3]->trigger();
            else
                loadProfile("Warehouse");
            const QStringList texts = boxes.texts();
            ASSERT_GE(texts.size(), 2);
            EXPECT_EQ(texts[1], changed);
            EXPECT_EQ(boxes.shown()[1].buttons, MsgButtons::YesNoCancel);
            const bool written = a.answer == MsgAnswer::No;
            EXPECT_EQ(readTextLines(path(kDefaultProfileFile)),
                      written ? agentProfileLines("Default", ticked) : theirLines);
            // Written over, the command goes on; otherwise it ends without a word more.
            const QString after =
                route == Save
                    ? QStringLiteral("Agent configuration profile, 'Default' has been successfully updated")
                    : QStringLiteral("Agent configuration profile 'Warehouse' successfully loaded");
            EXPECT_EQ(texts.mid(2), written ? QStringList{after} : QStringList{});
            EXPECT_EQ(dialog->ActiveProfileFile,
                      written && route == SaveBeforeLoading ? "AC222222.def" : kDefaultProfileFile);
            // Kept, the tabs show the other console's profile; cancelled, they keep the edit.
            if (!written) {
                EXPECT_EQ(dialog->profileFromControls(), a.answer == MsgAnswer::Yes ? theirs : ticked);
            }

            // OK asks again only while the other save stands unanswered.
            boxes.clear();
            boxes.answer(MsgAnswer::Cancel);
            dialog->butOk_Click();
            EXPECT_EQ(boxes.texts(),
                      a.answer == MsgAnswer::Cancel ? QStringList{changed} : QStringList{saved});
            EXPECT_EQ(readTextLines(path(kDefaultProfileFile)),
                      written ? agentProfileLines("Default", ticked) : theirLines);
        }

    // A range typed and not added joins the profile only once the write goes ahead: cancelled, the
    // question leaves it typed and out of the list.
    writeTextLines(path(kDefaultProfileFile), defaultLines);
    reopen();
    const char* const typed[] = {"10.0.0.1", "10.0.0.9"};
    for (int i = 0; i < 2; ++i) {
        dialog->mskIP[i]->setFocus();
        dialog->mskIP[i]->setCursorPosition(0);
        QTest::keyClicks(dialog->mskIP[i], QString::fromLatin1(typed[i]));
    }
    const int listed = dialog->ui->lstSuppressedIPRanges->count();
    boxes.clear();
    boxes.answer(MsgAnswer::Yes);
    boxes.answer(MsgAnswer::Cancel);
    otherConsoleSaves = true;
    loadProfile("Warehouse");
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[1], changed);
    EXPECT_EQ(dialog->ui->lstSuppressedIPRanges->count(), listed);
    EXPECT_EQ(addressBoxText(dialog->mskIP[0]->text()), "10.0.0.1");
    EXPECT_EQ(readTextLines(path(kDefaultProfileFile)), theirLines);
}

// The lists show every profile, however many there are, and a long description cut, as the file's
// head gives it. A profile saved by Save as past the first hundred by name can be loaded, given to a
// Site and deleted.
TEST_F(ProfileDialogsTest, TheProfileListsShowEveryProfileAndCutLongDescriptions) {
    const QString longDescription = QStringLiteral("Floor 3 ") + QString(64 * 1024 - 700, QLatin1Char('x'));
    ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC000001.def"), longDescription, receptionProfile()));
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC%1.def").arg(500000 + i),
                                        QStringLiteral("Profile %1").arg(i), receptionProfile()));
    reopen();
    const QString cut = QStringLiteral("Floor 3 ") + QString(117, QLatin1Char('x')) + QStringLiteral("...");
    // The default, AC000001, Reception, Warehouse and the 150.
    EXPECT_EQ(dialog->AgentProfileLastRow, 153);
    ASSERT_EQ(dialog->ui->comboAgentConfig->count(), 154);
    EXPECT_EQ(dialog->ui->comboAgentConfig->itemText(1), cut);
    EXPECT_EQ(dialog->ui->comboAgentConfig->itemText(153), "Profile 149");
    withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
        ASSERT_EQ(load.lstSiteDefinitions->count(), 154);
        EXPECT_EQ(load.ProfileFiles.size(), 154);
        EXPECT_EQ(load.lstSiteDefinitions->item(0)->text(), "Default");
        EXPECT_EQ(load.lstSiteDefinitions->item(1)->text(), cut);
        EXPECT_EQ(load.ProfileFiles[1], "AC000001.def");
        // The profile loads whole, its description as the file holds it.
        load.lstSiteDefinitions->setCurrentRow(1);
        load.butOk->click();
    });
    EXPECT_EQ(dialog->ActiveProfileFile, "AC000001.def");
    EXPECT_EQ(dialog->ActiveProfileDescription, longDescription);

    // Save as under a name past every other one.
    QList<double> draws;
    for (int d : {9, 9, 9, 6, 8, 3})
        draws << d / 9.0;
    seams().random = [&draws] { return draws.isEmpty() ? 0.5 : draws.takeFirst(); };
    withDialog<frmAgentProfileSave>(4, [&](frmAgentProfileSave& save) {
        save.txtSiteDescription->setText("Annex");
        save.butOk->click();
    });
    ASSERT_EQ(dialog->ActiveProfileFile, "AC999683.def");
    ASSERT_EQ(comboRows().value(154), "Annex");
    // Given to a Site.
    dialog->ui->vScrollSites->setValue(0);
    dialog->butSite_Click(2);
    dialog->ui->comboAgentConfig->setCurrentIndex(dialog->ReturnAgentConfigIndex("AC999683.def"));
    EXPECT_EQ(dialog->ui->comboAgentConfig->currentText(), "Annex");
    dialog->butSite_Click(3);
    EXPECT_EQ(dialog->SiteSlots[0].AgentProfile, "AC999683.def");
    dialog->SiteSlots[0].AgentProfile = kDefaultProfileFile;
    // Loaded, and deleted once neither active nor in use.
    boxes.clear();
    withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
        ASSERT_EQ(load.lstSiteDefinitions->count(), 155);
        load.lstSiteDefinitions->setCurrentRow(row(load, "Reception"));
        load.butOk->click();
    });
    ASSERT_EQ(dialog->ActiveProfileFile, "AC123456.def");
    boxes.clear();
    boxes.answer(MsgAnswer::Yes);
    withDialog<frmAgentProfileLoad>(1, [&](frmAgentProfileLoad& load) {
        load.lstSiteDefinitions->setCurrentRow(row(load, "Annex"));
        ASSERT_TRUE(load.labDelete->isEnabled());
        load.labDelete_Click();
    });
    EXPECT_FALSE(QFile::exists(path("AC999683.def")));
}

// The bytes this process has read so far (every read(2) of every thread).
qint64 bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Listing reads no more of a profile than the lists show of its description: a profile whose first
// line is 4 MB costs a few hundred bytes, not the whole file.
TEST_F(ProfileDialogsTest, ListingReadsOnlyTheHeadOfEachProfile) {
    QStringList lines = agentProfileLines("x", receptionProfile());
    lines[0] = QStringLiteral("Huge ") + QString(4 * 1024 * 1024, QLatin1Char('y'));
    writeTextLines(path("AC900000.def"), lines);
    const qint64 before = bytesReadSoFar();
    if (before < 0)
        GTEST_SKIP() << "no /proc/self/io to count the bytes read";
    const QList<AgentProfileRow> rows = listAgentProfiles();
    const qint64 read = bytesReadSoFar() - before;
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].fileName, "AC900000.def");
    EXPECT_TRUE(rows[3].description.startsWith("Huge yyy"));
    EXPECT_TRUE(rows[3].description.endsWith("..."));
    // Four profiles; each read stops within a few KB (a file's buffer at most).
    EXPECT_LT(read, 4 * 64 * 1024) << read << " bytes read";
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
    loadProfile("Logo");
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
