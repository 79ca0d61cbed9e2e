#include "common/datafolders.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace rl;

namespace {

QString logPath() {
    return QDir(AllUsersDataFolder).filePath(kTraceLogName);
}

// The trace log can no longer be opened: a link stands in its place.
void reopenThroughALink(const QString& target) {
    CloseLogFile();
    ASSERT_TRUE(QFile::remove(logPath()));
    ASSERT_TRUE(QFile::link(target, logPath()));
    OpenLogFile();
}

// A file-size limit makes the write itself fail after the log was opened.
void writeWhatDoesNotFit() {
    rltest::withFileSizeLimit(QFileInfo(logPath()).size(), [] { WriteTrace(QStringLiteral("does not fit")); });
}

} // namespace

TEST(UserInputHold, ATraceFailureInsideHoldsIsShownWhenTheLastOneEndsAndAKeyAnswersIt) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    ASSERT_TRUE(rltest::putBytes(target, "someone else's file\n"));
    const struct {
        const char* name;
        std::function<void()> fail;
        QString text;
    } cases[] = {
        {"a log that cannot be reopened", [&target] { reopenThroughALink(target); },
         QStringLiteral("Warning, the Runline Log file could not be written to")},
        {"a write that fails", writeWhatDoesNotFit, QStringLiteral("An unexpected error '61' (Disk full)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rltest::TempDataFolders folders;
        rltest::KeyAnsweredBoxes boxes;
        SetDataFolders();
        OpenLogFile();
        WriteTrace(QStringLiteral("fits"));
        {
            UserInputHold outer;
            {
                UserInputHold inner;
                c.fail();
                // The same failure again is said once.
                c.fail();
            }
            EXPECT_TRUE(boxes.shown().isEmpty()) << "a box shown while the input is held";
        }
        EXPECT_TRUE(boxes.shown().isEmpty()) << "a box shown inside the end of the hold";
        // From the event loop, once the scope that held has gone on.
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.shown()[0].request.text.startsWith(c.text)) << boxes.texts()[0].toStdString();
        EXPECT_TRUE(boxes.allAnsweredByKey());
        EXPECT_FALSE(UserInputHold::active());
        // The console goes on: a box raised now is shown at once.
        showMessageBox({QStringLiteral("After"), AppTitle, MsgIcon::Information, MsgButtons::Ok});
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("After"));
        EXPECT_TRUE(boxes.allAnsweredByKey());
        CloseLogFile();
    }
}

TEST(UserInputHold, AQuestionInsideAHoldIsAFaultOfTheProgramAnsweredAsAClosedBoxAndShownAfterwardsToRead) {
    const struct {
        MsgButtons buttons;
        MsgAnswer answer;
    } cases[] = {
        {MsgButtons::YesNo, MsgAnswer::No},
        {MsgButtons::YesNoCancel, MsgAnswer::Cancel},
        {MsgButtons::RetryCancel, MsgAnswer::Cancel},
        {MsgButtons::AbortRetryIgnore, MsgAnswer::Abort},
        {MsgButtons::Ok, MsgAnswer::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        rltest::ScriptedMessageBoxes boxes;
        QStringList faults;
        seams().programFault = [&faults](const QString& text) { faults << text; };
        const MessageBoxRequest question{QStringLiteral("Retry?"), QStringLiteral("Runline"),
                                         MsgIcon::Question, c.buttons, 1};
        {
            UserInputHold hold;
            EXPECT_EQ(showMessageBox(question), c.answer);
            EXPECT_TRUE(boxes.shown().isEmpty());
        }
        // Only a box with OK may be raised under a hold; any other is told as a fault.
        EXPECT_EQ(faults.size(), c.buttons == MsgButtons::Ok ? 0 : 1);
        if (!faults.isEmpty()) {
            EXPECT_TRUE(faults[0].startsWith(QStringLiteral("ERROR: a question was raised while the input is held")));
            EXPECT_TRUE(faults[0].endsWith(QStringLiteral("'Retry?'")));
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, question.text);
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Question);
        EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::Ok);
    }
}

TEST(UserInputHold, AKeptBoxIsShownWithoutTheHourglassFromTheEventLoopAlsoAfterAnException) {
    rltest::ScriptedMessageBoxes boxes;
    QList<bool> hourglassAtBox;
    QList<bool> heldAtBox;
    const auto scripted = seams().messageBox;
    seams().messageBox = [&, scripted](const MessageBoxRequest& request) {
        hourglassAtBox << (QApplication::overrideCursor() != nullptr);
        heldAtBox << UserInputHold::active();
        return scripted(request);
    };
    try {
        UserInputHold outer;
        UserInputHold inner;
        showMessageBox({QStringLiteral("Kept"), QStringLiteral("Runline"), MsgIcon::Exclamation, MsgButtons::Ok});
        throw std::runtime_error("the work failed");
    } catch (const std::runtime_error&) {
        // The holds' ends were on the exception's way: nothing was shown there.
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(hourglassAtBox, QList<bool>{false});
    EXPECT_EQ(heldAtBox, QList<bool>{false});
}

TEST(UserInputHold, NestedBoxesAndHoldsEachCountAndWhatWaitsRunsOnlyWhenNoneStands) {
    rltest::ScriptedMessageBoxes boxes;
    QObject owner;
    int ran = 0;
    QList<int> countsAtBox;
    const auto scripted = seams().messageBox;
    seams().messageBox = [&, scripted](const MessageBoxRequest& request) {
        countsAtBox << MessageBoxOpen::count();
        // What fell due while the box stands waits, however often the event loop comes round.
        UserInputHold::runWhenReleased(&owner, [&ran] { ++ran; });
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 0);
        if (request.text == QStringLiteral("Outer")) {
            // A box raised from within a box, and a hold in it, each add one and take it away.
            showMessageBox({QStringLiteral("Inner"), QStringLiteral("Runline"), MsgIcon::None, MsgButtons::Ok});
            { UserInputHold hold; }
            QCoreApplication::processEvents();
            EXPECT_EQ(ran, 0) << "ran when the inner box or the hold ended, while the outer box stood";
            EXPECT_EQ(MessageBoxOpen::count(), 2);
        }
        return scripted(request);
    };
    {
        const MessageBoxOpen caller; // the send, holding the refresh from its first box to its end
        showMessageBox({QStringLiteral("Outer"), QStringLiteral("Runline"), MsgIcon::None, MsgButtons::Ok});
        EXPECT_EQ(MessageBoxOpen::count(), 1) << "a box ended the caller's hold of the refresh";
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 0);
    }
    EXPECT_EQ(countsAtBox, (QList<int>{2, 3}));
    EXPECT_EQ(MessageBoxOpen::count(), 0);
    EXPECT_EQ(ran, 0) << "ran inside the end of the last one";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
}

TEST(UserInputHold, HoldsKeysAndInputMethodTextAndShowsTheHourglassUntilItEnds) {
    const struct {
        const char* name;
        std::function<void(QLineEdit&)> send;
        QString typed;
    } cases[] = {
        {"a key",
         [](QLineEdit& box) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             QApplication::sendEvent(&box, &key);
         },
         QStringLiteral("a")},
        {"an input method's text",
         [](QLineEdit& box) {
             QInputMethodEvent composed;
             composed.setCommitString(QStringLiteral("\u00e9t\u00e9"));
             QApplication::sendEvent(&box, &composed);
         },
         QStringLiteral("\u00e9t\u00e9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit box;
        box.show();
        box.setFocus();
        {
            UserInputHold hold;
            c.send(box);
            EXPECT_EQ(box.text(), QString());
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        c.send(box);
        EXPECT_EQ(box.text(), c.typed);
    }
}

TEST(UserInputHold, WhatFellDueMeanwhileRunsOnceFromTheEventLoopAfterTheOutermostHoldEnds) {
    QObject owner;
    QStringList ran;
    const auto fellDue = [&owner, &ran](const QString& what) {
        UserInputHold::runWhenReleased(&owner, [&ran, what] { ran << what; });
    };
    {
        UserInputHold outer;
        fellDue(QStringLiteral("first"));
        {
            UserInputHold inner;
            // Due again: it still runs once, and what runs is the latest.
            fellDue(QStringLiteral("second"));
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran.isEmpty()) << "ran at the end of an inner hold";
    }
    EXPECT_TRUE(ran.isEmpty()) << "ran inside the end of the hold, before its scope went on";
    {
        // A hold that begins before the event loop comes round keeps it waiting in turn.
        UserInputHold next;
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran.isEmpty());
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{QStringLiteral("second")});
    // Without a hold it runs at once; for an owner gone by the end, not at all.
    fellDue(QStringLiteral("now"));
    EXPECT_EQ(ran.last(), QStringLiteral("now"));
    {
        UserInputHold hold;
        auto gone = std::make_unique<QObject>();
        UserInputHold::runWhenReleased(gone.get(), [&ran] { ran << QStringLiteral("gone"); });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.contains(QStringLiteral("gone")));
}

// A hold inside a modal window (the configuration dialog's location check, say): what it kept is
// shown over that window as soon as the hold ends, as a box raised there then would be, not after
// the window has gone and some later hold has ended; the work that waited runs then too, over the
// window: a modal window is not a box.
TEST(UserInputHold, ABoxKeptInsideAModalWindowIsShownOnceTheHoldEndsAndTheWorkRunsOverTheWindow) {
    QDialog window;
    window.setModal(true);
    window.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &window);
    QObject owner;
    QStringList ran;
    seams().messageBox = [&ran](const MessageBoxRequest& request) {
        ran << request.text;
        return MsgAnswer::Ok;
    };
    {
        UserInputHold hold;
        showMessageBox({QStringLiteral("Kept"), QStringLiteral("Runline"), MsgIcon::Exclamation, MsgButtons::Ok});
        UserInputHold::runWhenReleased(&owner, [&ran] { ran << QStringLiteral("work"); });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("Kept"), QStringLiteral("work")}));
    window.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 2);
}

// Whatever held it, what waited runs from the event loop as soon as that ends, without waiting for
// anything else to come round (the refresh timer's next tick, say); a modal window holds nothing.
TEST(UserInputHold, WhatWaitsRunsAsSoonAsWhatHeldItEndsAndAModalWindowHoldsNothing) {
    const struct {
        const char* name;
        bool holds;
        // Makes what stands and gives back how it ends.
        std::function<std::function<void()>()> stand;
    } cases[] = {
        {"a hold", true,
         [] {
             auto hold = std::make_shared<std::optional<UserInputHold>>(std::in_place);
             return [hold] { hold->reset(); };
         }},
        {"a box", true,
         [] {
             auto box = std::make_shared<std::optional<MessageBoxOpen>>(std::in_place);
             return [box] { box->reset(); };
         }},
        {"a wait that runs events without a hold (the wizard's step)", true,
         [] {
             auto wait = std::make_shared<std::optional<UnheldWait>>(std::in_place);
             return [wait] { wait->reset(); };
         }},
        {"an open popup menu", true,
         [] {
             auto menu = std::make_shared<QMenu>();
             menu->addAction(QStringLiteral("Short Date"));
             menu->popup(QPoint(10, 10));
             return [menu] { menu->close(); };
         }},
        {"a modal window", false,
         [] {
             auto window = std::make_shared<QDialog>();
             window->setModal(true);
             window->show();
             return [window] { window->close(); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QObject owner;
        int ran = 0;
        const std::function<void()> end = c.stand();
        EXPECT_EQ(UserInputHold::released(), !c.holds);
        UserInputHold::runWhenReleased(&owner, [&ran] { ++ran; });
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, c.holds ? 0 : 1);
        end();
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(UserInputHold::released());
    }
}

TEST(UserInputHold, WorkLeftForLaterRunsOnceEachInItsOwnCatch) {
    const struct {
        const char* name;
        std::function<void(QObject& a, QObject& b, QStringList& ran)> leave;
        QStringList expected;
        int faults;
    } cases[] = {
        {"the owner's work due again once released runs at once, and its older call never",
         [](QObject& a, QObject&, QStringList& ran) {
             {
                 UserInputHold hold;
                 UserInputHold::runWhenReleased(&a, [&ran] { ran << QStringLiteral("older"); });
             }
             // Before the event loop has come round.
             UserInputHold::runWhenReleased(&a, [&ran] { ran << QStringLiteral("at once"); });
         },
         {QStringLiteral("at once")}, 0},
        {"work that throws is a fault told, and the work after it still runs",
         [](QObject& a, QObject& b, QStringList& ran) {
             UserInputHold hold;
             UserInputHold::runWhenReleased(&a, [] { throw std::runtime_error("the read-back broke"); });
             UserInputHold::runWhenReleased(&b, [&ran] { ran << QStringLiteral("b"); });
         },
         {QStringLiteral("b")}, 1},
        {"work that runs begins a hold: the next waits for its end",
         [](QObject& a, QObject& b, QStringList& ran) {
             auto later = std::make_shared<std::optional<UserInputHold>>();
             {
                 UserInputHold hold;
                 UserInputHold::runWhenReleased(&a, [&ran, later] {
                     ran << QStringLiteral("a");
                     later->emplace();
                     QTimer::singleShot(0, [later] { later->reset(); });
                 });
                 UserInputHold::runWhenReleased(&b, [&ran] { ran << QStringLiteral("b"); });
             }
         },
         {QStringLiteral("a"), QStringLiteral("b")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList faults;
        seams().programFault = [&faults](const QString& text) { faults << text; };
        QObject a;
        QObject b;
        QStringList ran;
        c.leave(a, b, ran);
        for (int round = 0; round < 3; ++round)
            EXPECT_NO_THROW(QCoreApplication::processEvents());
        EXPECT_EQ(ran, c.expected);
        ASSERT_EQ(faults.size(), c.faults);
        if (!faults.isEmpty()) {
            EXPECT_EQ(faults[0], QStringLiteral("ERROR: work left to run after a wait failed: the read-back broke"));
        }
    }
}

// A push button pressed just before a hold began (a refresh, a status line of the start-up) and let
// go during it, by the mouse or the space bar: it must not stay down with its click lost, nor click
// in the middle of the work. It is let go when the hold ends. A press made during the hold goes with
// its release.
TEST(UserInputHold, AButtonPressedBeforeAHoldAndLetGoDuringItClicksWhenTheHoldEnds) {
    QWidget window;
    window.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("Send"), &window);
    button->setGeometry(10, 10, 100, 30);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QWindow* handle = window.windowHandle();
    const QPoint on = button->geometry().center();
    const struct {
        const char* name;
        std::function<void()> press;
        std::function<void()> release;
    } cases[] = {
        {"the mouse", [&] { QTest::mousePress(handle, Qt::LeftButton, {}, on); },
         [&] { QTest::mouseRelease(handle, Qt::LeftButton, {}, on); }},
        {"the space bar", [&] { QTest::keyPress(handle, Qt::Key_Space); },
         [&] { QTest::keyRelease(handle, Qt::Key_Space); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        c.press();
        ASSERT_TRUE(button->isDown());
        {
            UserInputHold hold;
            c.release();
            EXPECT_TRUE(button->isDown());
            EXPECT_EQ(clicks, 0) << "clicked in the middle of the work";
        }
        EXPECT_EQ(clicks, 0) << "clicked inside the end of the hold";
        QCoreApplication::processEvents();
        EXPECT_FALSE(button->isDown());
        EXPECT_EQ(clicks, 1);

        {
            UserInputHold hold;
            c.press();
            c.release();
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(button->isDown());
        EXPECT_EQ(clicks, 1) << "a click made during the hold came through";
    }
}

// A box speaks for the window that waits for an answer: the modal window when one stands, even where
// the window that counts as active is one that the modal window keeps the administrator out of (a
// desktop that activates windows by itself); a window over the modal one, or one it does not block,
// keeps its boxes.
TEST(MessageBoxOwner, TheModalWindowThatBlocksTheActiveOneOwnsTheBox) {
    QMainWindow main;
    main.show();
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(messageBoxOwner(), &main);

    QDialog modal(&main);
    modal.setModal(true);
    modal.show();
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(messageBoxOwner(), &modal) << "the main window counts as active under its modal window";

    QDialog overModal(&modal);
    overModal.show();
    QApplication::setActiveWindow(&overModal);
    EXPECT_EQ(messageBoxOwner(), &overModal);

    overModal.hide();
    modal.hide();
    modal.setWindowModality(Qt::WindowModal);
    QMainWindow other;
    other.show();
    modal.show();
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(messageBoxOwner(), &other) << "a window-modal window blocks only its own parent";
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(messageBoxOwner(), &modal);
}
