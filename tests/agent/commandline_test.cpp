#include "agent/commandline.h"

#include <gtest/gtest.h>

using rl::agent::AgentCommandLine;
using rl::agent::parseAgentCommandLine;

namespace {

struct CommandLineCase {
    const char* commandLine;
    bool hasMessageFile;
    const char* messageFile;
    bool httpMode;
    int pollRate;
    bool debug;
};

TEST(AgentCommandLine, ReadsTheSwitches) {
    const CommandLineCase cases[] = {
        // Switch names in any case; the value keeps its own.
        {"/messagefile=/mnt/Sites/London /pollrate=5 /debug", true, "/mnt/Sites/London", false, 5, true},
        {"/MESSAGEFILE=/mnt/sites/london", true, "/mnt/sites/london", false, 1, false},
        // Trailing blanks go; a trailing separator stays (the file name then follows a doubled one).
        {"/MESSAGEFILE=/mnt/sites/london/   /DEBUG", true, "/mnt/sites/london/", false, 1, true},
        {"/MESSAGEFILE=\\\\server\\runline\\ ", true, "\\\\server\\runline\\", false, 1, false},
        // HTTP in capitals is HTTP; the https scheme is not.
        {"/MESSAGEFILE=HTTP://127.0.0.1:8080/Site", true, "HTTP://127.0.0.1:8080/Site", true, 1, false},
        {"/MESSAGEFILE=https://127.0.0.1/site", true, "https://127.0.0.1/site", false, 1, false},
        // Poll rates: out of range or not a number give 1; fractions round halves to even.
        {"/MESSAGEFILE=/s /POLLRATE=0", true, "/s", false, 1, false},
        {"/MESSAGEFILE=/s /POLLRATE=61", true, "/s", false, 1, false},
        {"/MESSAGEFILE=/s /POLLRATE=60", true, "/s", false, 60, false},
        {"/MESSAGEFILE=/s /POLLRATE=abc", true, "/s", false, 1, false},
        {"/MESSAGEFILE=/s /POLLRATE=2.5", true, "/s", false, 2, false},
        {"/MESSAGEFILE=/s /POLLRATE=3.5", true, "/s", false, 4, false},
        {"/MESSAGEFILE=/s /POLLRATE= 5 ", true, "/s", false, 5, false},
        {"/POLLRATE=7 /MESSAGEFILE=/s", true, "/s", false, 7, false},
        // A path may hold what looks like a switch: only a blank or the start begins one.
        {"/MESSAGEFILE=/srv/debug/site", true, "/srv/debug/site", false, 1, false},
        {"/MESSAGEFILE=/srv/x/pollrate=9/site", true, "/srv/x/pollrate=9/site", false, 1, false},
        {"/MESSAGEFILE=/srv/messagefile=/x", true, "/srv/messagefile=/x", false, 1, false},
        // No message file.
        {"/DEBUG /POLLRATE=3", false, "", false, 3, true},
        {"", false, "", false, 1, false},
        {"x/MESSAGEFILE=/s", false, "", false, 1, false},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const AgentCommandLine parsed = parseAgentCommandLine(QString::fromUtf8(c.commandLine));
        EXPECT_EQ(parsed.hasMessageFile, c.hasMessageFile);
        EXPECT_EQ(parsed.messageFile, QString::fromUtf8(c.messageFile));
        EXPECT_EQ(parsed.httpMode, c.httpMode);
        EXPECT_EQ(parsed.pollRate, c.pollRate);
        EXPECT_EQ(parsed.debug, c.debug);
    }
}

TEST(AgentCommandLine, ValueKeepsLettersThatChangeLengthInUpperCase) {
    // "ß" is "SS" in upper case; the value must still be cut at the right place.
    const AgentCommandLine parsed = parseAgentCommandLine(QStringLiteral("/messagefile=/mnt/straße /debug"));
    EXPECT_EQ(parsed.messageFile, QStringLiteral("/mnt/straße"));
    EXPECT_TRUE(parsed.debug);
}

// A launcher hands the arguments over one by one: a quoted folder is one argument whatever it holds,
// and only an argument that begins with "/" starts the next switch.
TEST(AgentCommandLine, ReadsTheSwitchesFromSeparateArguments) {
    struct Case {
        QStringList arguments;
        const char* messageFile;
        int pollRate;
        bool debug;
    };
    const Case cases[] = {
        {{"/MESSAGEFILE=/mnt/a /b", "/POLLRATE=2"}, "/mnt/a /b", 2, false},
        {{"/MESSAGEFILE=/mnt/x /DEBUG /y"}, "/mnt/x /DEBUG /y", 1, false},
        {{"/MESSAGEFILE=\\\\srv\\it's a \\ dir /x y", "/DEBUG"}, "\\\\srv\\it's a \\ dir /x y", 1, true},
        // Typed without quotes: the words of a folder with blanks come back together.
        {{"/MESSAGEFILE=/mnt/new", "york", "/POLLRATE=5"}, "/mnt/new york", 5, false},
        {{"/messagefile=/mnt/x/", "", "/debug"}, "/mnt/x/", 1, true},
        {{"/POLLRATE=7/x", "/MESSAGEFILE=/s"}, "/s", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char('|')).toStdString());
        const AgentCommandLine parsed = rl::agent::parseAgentArguments(c.arguments);
        EXPECT_TRUE(parsed.hasMessageFile);
        EXPECT_EQ(parsed.messageFile, QString::fromUtf8(c.messageFile));
        EXPECT_EQ(parsed.pollRate, c.pollRate);
        EXPECT_EQ(parsed.debug, c.debug);
    }
}

TEST(AgentCommandLine, ArgumentsAreJoinedWithBlanks) {
    EXPECT_EQ(rl::agent::joinArguments({QStringLiteral("/MESSAGEFILE=/mnt/a"), QStringLiteral("/DEBUG")}),
              QStringLiteral("/MESSAGEFILE=/mnt/a /DEBUG"));
}

TEST(AgentCommandLine, UsageTextNamesTheSwitchAndAnExample) {
    const QString text = rl::agent::usageText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Location of Runline Agent controlling Message file must be specified on "
                                               "command line using /MESSAGEFILE parameter.  eg. RunlineAgent /MESSAGEFILE=")));
}

} // namespace
