/*
 * Checks the key filter on its own and inside a line edit. refusesTypedKey refuses a key press
 * only when it types a printable character that the given predicate rejects. Shortcuts, keys that
 * type nothing, control characters and every key release pass. EventHook::install applies that
 * filter to a box, so refused keys never reach its text.
 */
#include "common/eventhook.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace rl;

namespace {

// Both tests give the filter this predicate, which allows digits and nothing else.
bool digitsOnly(QChar c) {
    return c.isDigit();
}

} // namespace

TEST(EventHookTest, TypedKeyFilterRefusesOnlyPrintableCharactersItDoesNotAllow) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool refused;
    } cases[] = {
        {Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), false},
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true},
        {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true},
        {Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), true},
        // Shortcuts and keys that type nothing keep their jobs.
        {Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"), false},
        {Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), false},
        {Qt::Key_F, Qt::AltModifier, QStringLiteral("f"), false},
        {Qt::Key_Left, Qt::NoModifier, QString(), false},
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), false},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false},
        {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), false},
    };
    // Each press is checked, then a release with the same key and text, which must never be
    // refused.
    for (const auto& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(refusesTypedKey(&press, digitsOnly), c.refused) << c.key << " " << c.text.toStdString();
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.text);
        EXPECT_FALSE(refusesTypedKey(&release, digitsOnly));
    }
}

TEST(EventHookTest, AFilteredBoxKeepsAllowedCharactersAndItsShortcuts) {
    QLineEdit box;
    // Of "1a2 b3" only the digits reach the box, because the hook refuses letters and spaces.
    EventHook::install(&box, [](QEvent* event) { return refusesTypedKey(event, digitsOnly); });
    QTest::keyClicks(&box, QStringLiteral("1a2 b3"));
    EXPECT_EQ(box.text(), QStringLiteral("123"));
    box.selectAll();
    // Ctrl+X cuts the whole selection, which shows a shortcut still reaches a filtered box.
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QString());
}
