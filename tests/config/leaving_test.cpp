// Every way out of the configuration dialog by the keyboard and the window system (Alt+O, Enter,
// Alt+C, Escape, the close box, the Close button), with the focus still in the box being typed in:
// the box is applied as when it loses the focus, and a record open for editing is asked about.
// On one 1280 x 1024 screen at 96 dpi (15 twips a pixel), so the recomputed percentages are known.

#include "tests/config/dialogfixture.h"

#include "admin/config/iprangeeditor.h"
#include "admin/config/recordeditor.h"
#include "common/scramble.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <optional>

using namespace rl;

namespace {

enum class Way { AltO, Enter, AltC, Escape, CloseBox, CloseButton, EnterOnClose };

const char* wayName(Way way) {
    switch (way) {
    case Way::AltO:
        return "Alt+O";
    case Way::Enter:
        return "Enter, then Alt+O";
    case Way::AltC:
        return "Alt+C";
    case Way::Escape:
        return "Escape";
    case Way::CloseBox:
        return "close box";
    case Way::CloseButton:
        return "Close clicked";
    case Way::EnterOnClose:
        return "Enter on the focused Close";
    }
    return "";
}

class LeavingTest : public rltest::DialogFixture {
protected:
    // Absolute placement on both axes, so the three pixel boxes are in use.
    AgentSettingsRecord profile() const override {
        AgentSettingsRecord s = rltest::sampleProfile();
        s.XAXISPERCENTAGEMODE = true;
        s.XAXISABSOLUTEPOSITIONFROMLEFT = 40;
        s.XAXISABSOLUTEWIDTH = 600;
        s.YAXISPERCENTAGEMODE = true;
        s.YAXISABSOLUTEPOSITIONFROMTOP = 100;
        s.YAXISOFFSETPERCENT = 10;
        s.MESSAGEWIDTHPERCENT = 85;
        return s;
    }
    void SetUp() override {
        DialogFixture::SetUp();
        // The proxy boxes in use.
        writeTextLines(
            path(kAdminSettingsFileName),
            {QStringLiteral("AppendMessage="), QStringLiteral("SiteRefreshPeriod=5"),
             QStringLiteral("UpdateCheckFrequency=0"), QStringLiteral("InternetSettingsSource=User Defined"),
             QStringLiteral("InternetConnectionType=Proxy"),
             QStringLiteral("InternetProxyAddress=proxy.example"), QStringLiteral("InternetProxyPort=3128"),
             QStringLiteral("InternetProxyUsername=alice"), QStringLiteral("InternetProxyPassword="),
             QStringLiteral("Version=v1.0.0")});
        original = {{kSitesFileName, bytes(kSitesFileName)},
                    {kMessagesFileName, bytes(kMessagesFileName)},
                    {kAdminSettingsFileName, bytes(kAdminSettingsFileName)},
                    {kDefaultProfileFile, bytes(kDefaultProfileFile)}};
    }

    QByteArray bytes(const QString& name) const { return rltest::fileBytes(path(name)); }
    bool unchanged() const {
        for (const auto& [name, content] : original)
            if (bytes(name) != content)
                return false;
        return true;
    }

    void TearDown() override {
        closeIfOpen();
        DialogFixture::TearDown();
    }

    /// A dialog a case left open (by design, or when the case failed) is closed as the program's
    /// end closes it, after its focused box was left while the dialog still stands: deleted with the
    /// focus in a box, that box's leave handler would run on a dialog half destroyed.
    void closeIfOpen() {
        if (dialog.isNull())
            return;
        dialog->butHide->setFocus();
        dialog->close();
        ASSERT_TRUE(closed());
    }

    /// A fresh dialog, the active window, on files as they were at the start.
    frmConfig& reopen() {
        closeIfOpen();
        for (const auto& [name, content] : original) {
            QFile file(path(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        frmConfig& d = open();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        boxes.clear();
        return d;
    }

    /// Gives the box the focus and types into it in place of what it held.
    static void typeInto(QLineEdit* box, const QString& text) {
        box->setFocus();
        EXPECT_TRUE(box->hasFocus());
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    /// Presses an access key and waits for the click it starts (an access key's click comes a
    /// moment later); false when the key clicked nothing.
    bool accessKey(QPushButton* button, Qt::Key key) {
        bool clicked = false;
        const auto connection = QObject::connect(button, &QPushButton::clicked, [&] { clicked = true; });
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        const bool done = QTest::qWaitFor([&] { return clicked; }, 2000);
        QObject::disconnect(connection);
        return done;
    }

    /// Takes the way out with the focus where the test left it.
    void leave(Way way) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_EQ(focus->window(), dialog.data());
        switch (way) {
        case Way::AltO:
            EXPECT_TRUE(accessKey(dialog->ui->butOk, Qt::Key_O));
            break;
        case Way::Enter:
            // The dialog has no default button: Enter goes no further than the box (a pixel box
            // applies itself), and OK follows it.
            QTest::keyClick(focus, Qt::Key_Return);
            ASSERT_FALSE(closed());
            EXPECT_TRUE(accessKey(dialog->ui->butOk, Qt::Key_O));
            break;
        case Way::AltC:
            // Close's key alone, even while a record is open with its own Cancel.
            EXPECT_TRUE(accessKey(dialog->ui->butCancel, Qt::Key_C));
            break;
        case Way::Escape:
            QTest::keyClick(focus, Qt::Key_Escape);
            break;
        case Way::CloseBox:
            rltest::closeByWindowSystem(dialog);
            break;
        case Way::CloseButton:
            QTest::mouseClick(dialog->ui->butCancel, Qt::LeftButton);
            break;
        case Way::EnterOnClose:
            // Tab-like: the focus moves to Close (the box is left as any move of the focus leaves
            // it), and Enter presses the button that holds it.
            dialog->ui->butCancel->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(dialog->ui->butCancel->hasFocus());
            QTest::keyClick(dialog->ui->butCancel, Qt::Key_Return);
            break;
        }
    }

    std::vector<std::pair<QString, QByteArray>> original;
};

QString siteField(const QByteArray& sitesFile, int row, int field) {
    return QString::fromUtf8(sitesFile)
        .split(QStringLiteral("\r\n"))
        .value(row)
        .split(QLatin1Char(','))
        .value(field);
}

// An open record (Edit or New, neither saved nor cancelled) is a change like any other: OK, Close,
// the close box and Escape ask about it first, on both record tabs.
TEST_F(LeavingTest, AnOpenRecordIsAskedAboutOnEveryWayOut) {
    enum Tab { Sites, Messages };
    enum Outcome { Yes, No, Cancel, Refused };
    const QString question = QStringLiteral(
        " is open for editing and has not been saved!\n\nDo you wish to save it before closing "
        "this dialog?");
    for (Tab tab : {Sites, Messages})
        for (Way way : {Way::AltO, Way::CloseButton, Way::CloseBox, Way::Escape})
            for (Outcome outcome : {Yes, No, Cancel, Refused}) {
                const char* const outcomes[] = {"Yes", "No", "Cancel", "Yes, refused"};
                SCOPED_TRACE(std::string(tab == Sites ? "Sites, " : "Messages, ") + wayName(way) + ", " +
                             outcomes[outcome]);
                frmConfig& d = reopen();
                QLineEdit* box = nullptr;
                QString typed;
                if (tab == Sites) {
                    QTest::mouseClick(d.butSite[EditorEdit], Qt::LeftButton);
                    box = d.ui->txtSiteName;
                    typed = outcome == Refused ? QString() : QStringLiteral("Londres");
                } else {
                    d.ui->SSTab1->setCurrentWidget(d.ui->tabMessages);
                    QTest::mouseClick(d.butMessage[EditorNew], Qt::LeftButton);
                    typeInto(d.ui->txtMessage, QStringLiteral("Mail is down."));
                    box = d.ui->txtCategory;
                    typed = outcome == Refused ? QString() : QStringLiteral("Mail");
                }
                typeInto(box, typed);
                // The record is the only change; the question brings its tab to the front.
                if (outcome != Refused) {
                    d.ui->SSTab1->setCurrentWidget(d.ui->tabAdministrator);
                    d.ui->txtAppend->setFocus();
                }
                boxes.answer(outcome == No       ? MsgAnswer::No
                             : outcome == Cancel ? MsgAnswer::Cancel
                                                 : MsgAnswer::Yes);
                leave(way);

                const QStringList shown = boxes.texts();
                ASSERT_FALSE(shown.isEmpty());
                EXPECT_EQ(shown[0], (tab == Sites ? QStringLiteral("Site number 1 of 42 - 'London'")
                                                  : QStringLiteral("Message number 1 of 1")) +
                                        question);
                const bool stays = outcome == Cancel || outcome == Refused;
                EXPECT_EQ(!closed(), stays);
                if (outcome == Yes) {
                    if (tab == Sites)
                        EXPECT_EQ(siteField(bytes(kSitesFileName), 0, 0), "Londres");
                    else
                        EXPECT_TRUE(bytes(kMessagesFileName)
                                        .contains("Mail\r\nInfo\r\n0\r\nYes\r\nRegional\r\nMail is down."));
                } else {
                    EXPECT_TRUE(unchanged());
                }
                if (outcome == No) {
                    EXPECT_EQ(shown.size(), 1)
                        << "dropped, nothing else changed: " << shown.join('|').toStdString();
                }
                if (stays) {
                    // Still open on the record, as typed; the keys leave the focus where it was.
                    ASSERT_FALSE(dialog.isNull());
                    EXPECT_EQ(d.ui->SSTab1->currentWidget(),
                              tab == Sites ? d.ui->tabSites : d.ui->tabMessages);
                    EXPECT_TRUE(tab == Sites ? d.SiteEditing : d.MessageAdding);
                    EXPECT_EQ(box->text(), typed);
                    if (outcome == Refused) {
                        ASSERT_EQ(shown.size(), 2);
                        EXPECT_TRUE(shown[1].startsWith(
                            tab == Sites ? "Please note that the Site Name field cannot be empty."
                                         : "Please note that the Category field cannot be empty."));
                        if (way != Way::CloseButton) {
                            EXPECT_TRUE(box->hasFocus());
                        }
                    }
                    EXPECT_TRUE(d.isVisible());
                    EXPECT_TRUE(ConfigDialogOpen);
                }
            }
}

// A whole, valid IP range typed in the two address boxes but not added with ">" is asked about on
// every way out: Yes adds it as ">" does, No leaves it out, Cancel keeps the dialog with the boxes
// as typed.
TEST_F(LeavingTest, ATypedRangeNotAddedIsAskedAboutOnEveryWayOut) {
    enum Outcome { Yes, No, Cancel };
    const QString question = QStringLiteral(
        "The IP range '10.0.0.1-10.0.0.9' has been entered but not added to the Suppressed IP Ranges "
        "list of the profile 'Default'!\n\nDo you wish to add it before closing this dialog?");
    const auto ranges = [] {
        QString file = kDefaultProfileFile;
        QString description;
        AgentSettingsRecord s;
        EXPECT_TRUE(LoadAgentConfigFile(file, description, s));
        return s.SUPPRESSAGENTONIPRANGES;
    };
    for (Way way : {Way::AltO, Way::AltC, Way::Escape, Way::CloseBox, Way::CloseButton})
        for (Outcome outcome : {Yes, No, Cancel}) {
            const char* const outcomes[] = {"Yes", "No", "Cancel"};
            SCOPED_TRACE(std::string(wayName(way)) + ", " + outcomes[outcome]);
            frmConfig& d = reopen();
            d.ui->SSTab1->setCurrentWidget(d.ui->tabAdditional);
            for (int i = 0; i < 2; ++i) {
                d.mskIP[i]->setFocus();
                d.mskIP[i]->clear();
                d.mskIP[i]->setCursorPosition(0);
                QTest::keyClicks(d.mskIP[i], i == 0 ? QStringLiteral("10.0.0.1") : QStringLiteral("10.0.0.9"));
            }
            // The question brings the tab to the front.
            d.ui->SSTab1->setCurrentWidget(d.ui->tabAdministrator);
            d.ui->txtAppend->setFocus();
            boxes.answer(outcome == Yes ? MsgAnswer::Yes : outcome == No ? MsgAnswer::No : MsgAnswer::Cancel);
            leave(way);

            const QStringList shown = boxes.texts();
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown[0], question);
            if (outcome == Cancel) {
                ASSERT_FALSE(closed());
                EXPECT_EQ(shown.size(), 1);
                EXPECT_EQ(d.ui->SSTab1->currentWidget(), d.ui->tabAdditional);
                EXPECT_EQ(d.mskIP[0]->text(), "10.0.0.1");
                EXPECT_EQ(d.mskIP[1]->text(), "10.0.0.9");
                EXPECT_TRUE(unchanged());
                continue;
            }
            ASSERT_TRUE(closed());
            if (outcome == Yes) {
                EXPECT_EQ(ranges(), "10.0.0.1-10.0.0.254|10.0.0.1-10.0.0.9");
            } else {
                EXPECT_EQ(shown.size(), 1) << "nothing else changed: " << shown.join('|').toStdString();
                EXPECT_TRUE(unchanged());
            }
        }
}

// A range the add button would refuse (reversed, an octet past 255, only a start address) is not
// dropped unseen on the way out: the add button's own refusal, and the choice to discard it (the
// dialog goes, nothing saved) or to stay with the boxes as typed. Two empty boxes ask nothing.
TEST_F(LeavingTest, ARefusedTypedRangeIsShownBeforeItIsDropped) {
    const struct {
        const char* name;
        const char* start;
        const char* end;
        RangeCheck refusal;
    } cases[] = {
        {"reversed", "10.0.0.9", "10.0.0.1", RangeCheck::Reversed},
        {"an octet past 255", "10.0.0.1", "10.0.0.300", RangeCheck::Malformed},
        {"only a start address", "10.0.0.1", "", RangeCheck::Malformed},
        {"nothing", "", "", RangeCheck::Valid},
    };
    for (const auto& c : cases)
        for (Way way : {Way::AltO, Way::Escape, Way::CloseButton})
            for (bool discard : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + ", " + wayName(way) + (discard ? ", discarded" : ", kept"));
                frmConfig& d = reopen();
                d.ui->SSTab1->setCurrentWidget(d.ui->tabAdditional);
                const char* const typed[] = {c.start, c.end};
                for (int i = 0; i < 2; ++i) {
                    d.mskIP[i]->setFocus();
                    d.mskIP[i]->clear();
                    d.mskIP[i]->setCursorPosition(0);
                    QTest::keyClicks(d.mskIP[i], QString::fromLatin1(typed[i]));
                }
                const QString typedEnd = d.mskIP[1]->text();
                d.ui->SSTab1->setCurrentWidget(d.ui->tabAdministrator);
                d.ui->txtAppend->setFocus();
                if (c.refusal != RangeCheck::Valid)
                    boxes.answer(discard ? MsgAnswer::Yes : MsgAnswer::No);
                leave(way);
                if (c.refusal == RangeCheck::Valid) {
                    EXPECT_TRUE(boxes.texts().isEmpty());
                    EXPECT_TRUE(closed());
                    break;
                }
                ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join('|').toStdString();
                EXPECT_TRUE(boxes.texts()[0].startsWith(rangeRefusal(c.refusal))) << boxes.texts()[0].toStdString();
                EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
                EXPECT_TRUE(unchanged());
                if (discard) {
                    EXPECT_TRUE(closed());
                    continue;
                }
                ASSERT_FALSE(closed());
                EXPECT_EQ(d.ui->SSTab1->currentWidget(), d.ui->tabAdditional);
                EXPECT_EQ(d.mskIP[1]->text(), typedEnd);
            }
}

// While a record is open, its Cancel (Alt+A) and the dialog's Close (Alt+C) each have a key of their
// own: Alt+A drops the record and the dialog stays, Alt+C then closes it.
TEST_F(LeavingTest, TheRecordsCancelAndCloseHaveAKeyEach) {
    for (bool sites : {true, false}) {
        SCOPED_TRACE(sites ? "Sites" : "Messages");
        frmConfig& d = reopen();
        QPushButton* cancel = nullptr;
        if (sites) {
            QTest::mouseClick(d.butSite[EditorEdit], Qt::LeftButton);
            typeInto(d.ui->txtSiteName, QStringLiteral("Londres"));
            cancel = d.butSite[EditorCancel];
        } else {
            d.ui->SSTab1->setCurrentWidget(d.ui->tabMessages);
            QTest::mouseClick(d.butMessage[EditorNew], Qt::LeftButton);
            typeInto(d.ui->txtCategory, QStringLiteral("Mail"));
            cancel = d.butMessage[EditorCancel];
        }
        EXPECT_TRUE(accessKey(cancel, Qt::Key_A));
        ASSERT_FALSE(closed());
        EXPECT_FALSE(d.SiteEditing || d.MessageAdding);
        EXPECT_TRUE(accessKey(d.ui->butCancel, Qt::Key_C));
        ASSERT_TRUE(closed());
        EXPECT_EQ(boxes.texts(), QStringList{});
        EXPECT_TRUE(unchanged());
    }
}

// The box that holds the focus when a way out is taken is applied as when it loses the focus: the
// position boxes' checks and percentages, the location boxes' scheme, the password boxes'
// scrambling, the validity clamp.
TEST_F(LeavingTest, TheFocusedBoxIsAppliedOnEveryWayOut) {
    struct Box {
        const char* name;
        std::function<QLineEdit*(frmConfig&)> focus; // opens what the box needs; the box typed into
        const char* typed;
        std::function<void()> check; // what the files hold afterwards
        // What the box shows when the first box of the way out is asked: the value the box itself
        // applies, where the save would otherwise make up for a box left unapplied.
        std::function<void(const QString&)> applied = {};
    };
    const auto loaded = [this] {
        QString file = kDefaultProfileFile;
        QString description;
        AgentSettingsRecord s;
        EXPECT_TRUE(LoadAgentConfigFile(file, description, s));
        return s;
    };
    // What each box needs before it can be typed into: its tab, or its Site open for editing.
    const auto onTab = [](QWidget* Ui::frmConfig::*tab, QLineEdit* Ui::frmConfig::*box) {
        return [tab, box](frmConfig& d) {
            d.ui->SSTab1->setCurrentWidget(d.ui.get()->*tab);
            return d.ui.get()->*box;
        };
    };
    const auto siteOpen = [](int row, QLineEdit* Ui::frmConfig::*box) {
        return [row, box](frmConfig& d) {
            d.ui->vScrollSites->setValue(row);
            d.butSite_Click(EditorEdit);
            return d.ui.get()->*box;
        };
    };
    const Box cases[] = {
        {"from left", onTab(&Ui::frmConfig::tabPosition, &Ui::frmConfig::txtXPos), "123",
         [&] { EXPECT_EQ(loaded().XAXISABSOLUTEPOSITIONFROMLEFT, 123); }},
        // Held to the narrowest bar, and the percentage line follows it: 30 of 1280 pixels is
        // below 5 %, the least the slider holds.
        {"width", onTab(&Ui::frmConfig::tabPosition, &Ui::frmConfig::txtXWidth), "7",
         [&] {
             const AgentSettingsRecord s = loaded();
             EXPECT_EQ(s.XAXISABSOLUTEWIDTH, 30);
             EXPECT_EQ(s.MESSAGEWIDTHPERCENT, 5);
         }},
        {"from top", onTab(&Ui::frmConfig::tabPosition, &Ui::frmConfig::txtYPos), "512",
         [&] {
             const AgentSettingsRecord s = loaded();
             EXPECT_EQ(s.YAXISABSOLUTEPOSITIONFROMTOP, 512);
             EXPECT_EQ(s.YAXISOFFSETPERCENT, 50);
         }},
        {"FTP upload location", siteOpen(1, &Ui::frmConfig::txtUploadLocation), "127.0.0.1:9/lyon",
         [&] { EXPECT_EQ(siteField(bytes(kSitesFileName), 1, 6), "ftp://127.0.0.1:9/lyon"); }},
        {"HTTP download location", siteOpen(2, &Ui::frmConfig::txtDownloadLocation), "127.0.0.1:9/bonn",
         [&] { EXPECT_EQ(siteField(bytes(kSitesFileName), 2, 1), "http://127.0.0.1:9/bonn"); }},
        {"Site password", siteOpen(1, &Ui::frmConfig::txtUserPassword), "site-pass",
         [&] {
             const QByteArray sites = bytes(kSitesFileName);
             EXPECT_FALSE(sites.contains("site-pass"));
             EXPECT_EQ(UnscrambleString(siteField(sites, 1, 5), 1), "site-pass");
         },
         [](const QString& shown) {
             EXPECT_NE(shown, "site-pass");
             EXPECT_EQ(UnscrambleString(shown, 1), "site-pass");
         }},
        {"proxy password", onTab(&Ui::frmConfig::tabAdministrator, &Ui::frmConfig::txtProxyPassword),
         "proxy-pass",
         [&] {
             const QByteArray admin = bytes(kAdminSettingsFileName);
             EXPECT_FALSE(admin.contains("proxy-pass"));
             const QString line = QString::fromUtf8(admin)
                                      .split(QStringLiteral("\r\n"))
                                      .filter("InternetProxyPassword=")
                                      .value(0);
             EXPECT_EQ(UnscrambleString(line.mid(line.indexOf('=') + 1), 0), "proxy-pass");
         },
         [](const QString& shown) {
             EXPECT_NE(shown, "proxy-pass");
             EXPECT_EQ(UnscrambleString(shown, 0), "proxy-pass");
         }},
        {"validity",
         [](frmConfig& d) {
             d.ui->SSTab1->setCurrentWidget(d.ui->tabMessages);
             d.butMessage_Click(EditorNew);
             d.ui->txtCategory->setText(QStringLiteral("Mail"));
             return d.ui->txtValidity;
         },
         "999", [&] { EXPECT_TRUE(bytes(kMessagesFileName).contains("Mail\r\nInfo\r\n720\r\n")); },
         [](const QString& shown) { EXPECT_EQ(shown, "720"); }},
    };
    for (const Box& c : cases)
        for (Way way : {Way::AltO, Way::Enter, Way::AltC, Way::Escape, Way::CloseBox, Way::EnterOnClose}) {
            SCOPED_TRACE(std::string(c.name) + ", " + wayName(way));
            frmConfig& d = reopen();
            QLineEdit* box = c.focus(d);
            typeInto(box, QString::fromLatin1(c.typed));
            // Every question is answered Yes: save the record, save the changes. The box is looked
            // at when the first box shows.
            std::optional<QString> shownAtFirstBox;
            const auto answer = seams().messageBox;
            const auto restore = qScopeGuard([&] { seams().messageBox = answer; });
            seams().messageBox = [&](const MessageBoxRequest& request) {
                if (!shownAtFirstBox)
                    shownAtFirstBox = box->text();
                return answer(request);
            };
            leave(way);
            ASSERT_TRUE(closed()) << "the dialog stayed open";
            c.check();
            if (c.applied && way != Way::EnterOnClose) {
                ASSERT_TRUE(shownAtFirstBox.has_value());
                c.applied(*shownAtFirstBox);
            }
        }
}

} // namespace
