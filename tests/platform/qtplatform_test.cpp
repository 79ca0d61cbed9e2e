/*
 * Runs QtPlatformArguments over a table of session variables and command lines and compares the
 * argument list it hands Qt. A non-empty DISPLAY adds "-platform xcb;wayland" straight after the
 * program name, and a WAYLAND_DISPLAY alone adds "wayland". A non-empty QT_QPA_PLATFORM or an
 * existing -platform argument leaves the list unchanged.
 */
#include "platform/qtplatform.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace {

// The session's variables, the command line, and what QApplication is then given: Qt's X
// platform where an X display is offered, Wayland only where none is, the user's own choice
// untouched, and the program's own arguments kept in their order.
struct Case {
    const char* display;
    const char* waylandDisplay;
    const char* qtPlatform;
    QByteArrayList arguments;
    QByteArrayList expected;
};

// A null value unsets the variable, so a case can tell an unset variable from an empty one;
// DISPLAY set to "" counts as no display.
void setOrUnset(const char* name, const char* value) {
    if (value)
        qputenv(name, value);
    else
        qunsetenv(name);
}

TEST(QtPlatformArguments, ChoosesTheXPlatformWhereADisplayIsOfferedUnlessTheUserChose) {
    const Case cases[] = {
        {":1", "wayland-0", nullptr, {"agent", "/MESSAGEFILE=/mnt/a b", "/DEBUG"},
         {"agent", "-platform", "xcb;wayland", "/MESSAGEFILE=/mnt/a b", "/DEBUG"}},
        {":1", nullptr, nullptr, {"agent"}, {"agent", "-platform", "xcb;wayland"}},
        {nullptr, "wayland-0", nullptr, {"agent", "/DEBUG"}, {"agent", "-platform", "wayland", "/DEBUG"}},
        {"", "wayland-0", "", {"agent"}, {"agent", "-platform", "wayland"}},
        {":1", "wayland-0", "wayland", {"agent", "/DEBUG"}, {"agent", "/DEBUG"}},
        {":1", "wayland-0", nullptr, {"agent", "-platform", "offscreen"}, {"agent", "-platform", "offscreen"}},
        {nullptr, nullptr, nullptr, {"agent", "/DEBUG"}, {"agent", "/DEBUG"}},
    };
    // Values and whether each was set are kept apart because qgetenv gives an empty array both for
    // unset and for empty, and the closing lines restore exactly that state.
    const QByteArray saved[] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("QT_QPA_PLATFORM")};
    const bool had[] = {qEnvironmentVariableIsSet("DISPLAY"), qEnvironmentVariableIsSet("WAYLAND_DISPLAY"),
                        qEnvironmentVariableIsSet("QT_QPA_PLATFORM")};
    for (const Case& c : cases) {
        setOrUnset("DISPLAY", c.display);
        setOrUnset("WAYLAND_DISPLAY", c.waylandDisplay);
        setOrUnset("QT_QPA_PLATFORM", c.qtPlatform);
        // The copy owns the bytes each argv pointer refers to, so it must outlive qt, and its
        // data() gives the mutable char* that argv needs.
        QByteArrayList given = c.arguments;
        std::vector<char*> argv;
        for (QByteArray& argument : given)
            argv.push_back(argument.data());
        platform::QtPlatformArguments qt(static_cast<int>(argv.size()), argv.data());
        QByteArrayList passed;
        for (int i = 0; i < qt.argc(); ++i)
            passed << QByteArray(qt.argv()[i]);
        EXPECT_EQ(passed, c.expected) << "DISPLAY " << (c.display ? c.display : "unset");
        // Like C's argv, the list given to Qt ends with a null pointer after its argc entries.
        EXPECT_EQ(qt.argv()[qt.argc()], nullptr);
    }
    setOrUnset("DISPLAY", had[0] ? saved[0].constData() : nullptr);
    setOrUnset("WAYLAND_DISPLAY", had[1] ? saved[1].constData() : nullptr);
    setOrUnset("QT_QPA_PLATFORM", had[2] ? saved[2].constData() : nullptr);
}

} // namespace
