/*
 * Tests variable substitution in text. substituteVariables gets fixed sources (a set moment, a
 * locale and a lookup into a fake environment table), so each expected string depends only on its
 * case. Translate is checked through the clock seam, and Environ against the real process
 * environment. EnvGuard puts back every real variable a test touches.
 */
#include "common/environment.h"
#include "common/seams.h"
#include "common/textvars.h"
#include "platform/identity.h"
#include "tests/support/testsupport.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// Keys are upper case because fixedSources upper-cases the requested name, which is what lets
// %%username%% and %%ComputerName%% match.
const QHash<QString, QString> kEnvironment = {
    {"USERNAME", "alice"},
    {"COMPUTERNAME", "DESK-7"},
    {"EMPTY", ""},
    {"OUTER", "[%%INNER%%]"},
    {"INNER", "in"},
    {"LOOP", "x%%LOOP%%"},            // holds its own name: a new first marker every round
    {"TWICE", "y%%TWICE%%%%TWICE%%"}, // doubles the text every round
};

// The fixed moment makes date and time variables give the same text on any machine. An unknown
// name gets an empty QHash value, and the cases expect that to stop substitution just as EMPTY
// does.
VariableSources fixedSources(const char* locale) {
    return {QDateTime(QDate(2026, 3, 9), QTime(13, 5, 7)), QLocale(QString::fromLatin1(locale)),
            [](const QString& name) { return kEnvironment.value(name.toUpper()); }};
}

// Saves an environment variable and puts it back afterwards.
class EnvGuard {
public:
    explicit EnvGuard(const char* name)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    // Restoring by had_ rather than by old_ alone keeps "unset" apart from "set to empty", which
    // matters when a test sets COMPUTERNAME to an empty string.
    ~EnvGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the caller's string must outlive the guard, as string literals
    // do.
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

TEST(Translate, FillsBuiltInAndEnvironmentVariables) {
    const struct {
        const char* locale;
        const char* text;
        const char* expected;
    } cases[] = {
        {"en_GB", "No variables at all", "No variables at all"},
        {"en_GB", "%%ShortDate%% %%USERNAME%%", "09/03/2026 alice"},
        {"en_GB", "%%LONGDATE%%", "Monday, 9 March 2026"},
        {"en_GB", "at %%shorttime%% / %%longtime%%", "at 13:05 / 13:05:07"},
        {"en_US", "at %%shorttime%% / %%longtime%%", "at 13:05 / 1:05:07 PM"}, // short time stays 24-hour
        {"de_DE", "%%shortday%%, %%LongDay%%, %%shortdate%%", "Mo., Montag, 09.03.26"},
        {"en_GB", "%%USERNAME%% on %%username%% at %%ComputerName%%", "alice on alice at DESK-7"},
        // An unknown or empty name stops the rounds: what follows stays as written.
        {"en_GB", "%%NOSUCH%% %%USERNAME%%", "%%NOSUCH%% %%USERNAME%%"},
        {"en_GB", "%%USERNAME%% %%EMPTY%% %%COMPUTERNAME%%", "alice %%EMPTY%% %%COMPUTERNAME%%"},
        {"en_GB", "50%% off", "50%% off"}, // a lone marker names the rest of the text
        {"en_GB", "a %%%% b %%USERNAME%%", "a %%%% b %%USERNAME%%"}, // the empty name
        {"en_GB", "%%OUTER%%", "[in]"},                              // a value's variables are filled in turn
        {"en_GB", "%%shortday%% %%longday%%", "Mon Monday"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substituteVariables(QString::fromUtf8(c.text), fixedSources(c.locale)),
                  QString::fromUtf8(c.expected))
            << c.locale << " " << c.text;
}

// LOOP gains one x per round and TWICE doubles, so these size bounds show the number of rounds is
// limited. Ten leading x's mean at least ten rounds ran before it stopped with a marker left
// unfilled.
TEST(Translate, AValueHoldingItsOwnNameStops) {
    const QString loop = substituteVariables("%%LOOP%%", fixedSources("en_GB"));
    EXPECT_TRUE(loop.startsWith("xxxxxxxxxx"));
    EXPECT_TRUE(loop.endsWith("%%LOOP%%"));
    EXPECT_LT(loop.size(), 1000);
    const QString twice = substituteVariables("%%TWICE%%", fixedSources("en_GB"));
    EXPECT_TRUE(twice.startsWith("yyyy"));
    EXPECT_LT(twice.size(), 1024 * 1024);
}

// The clock seam counts reads: text with only single percent signs must come back without one, and
// one marker costs exactly one read.
TEST(Translate, TextWithoutMarkersIsReturnedWithoutReadingTheClock) {
    int clockReads = 0;
    seams().localNow = [&clockReads] {
        ++clockReads;
        return QDateTime(QDate(2026, 3, 9), QTime(22, 30, 0));
    };
    EXPECT_EQ(Translate("50% off, 100% sure"), "50% off, 100% sure");
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(Translate("closing at %%SHORTTIME%%"), "closing at 22:30");
    EXPECT_EQ(clockReads, 1);
}

// When both spellings are set, the exact-case match wins. Otherwise a name matching without regard
// to case is used, and an unset or empty name gives an empty string.
TEST(Environ, MatchesNamesWithoutRegardToCaseExactNameFirst) {
    EnvGuard upper("RUNLINE_TEST_VAR"), lower("runline_test_var"), mixed("Runline_Only_Mixed");
    qputenv("RUNLINE_TEST_VAR", "upper");
    qputenv("runline_test_var", "lower");
    qputenv("Runline_Only_Mixed", "mixed");
    EXPECT_EQ(Environ("runline_test_var"), "lower");
    EXPECT_EQ(Environ("RUNLINE_TEST_VAR"), "upper");
    EXPECT_EQ(Environ("RUNLINE_ONLY_MIXED"), "mixed");
    EXPECT_EQ(Environ("RUNLINE_NOT_SET_ANYWHERE"), "");
    EXPECT_EQ(Environ(""), "");
}

TEST(Environ, UserAndComputerNamesFallBackToTheLoginAndHostNames) {
    EnvGuard user("USERNAME"), computer("COMPUTERNAME");
    qunsetenv("USERNAME");
    qputenv("COMPUTERNAME", "");
    // Guards the next comparison, since an empty login name would let an empty fallback pass.
    EXPECT_FALSE(platform::loginName().isEmpty());
    EXPECT_EQ(Environ("UserName"), platform::loginName());
    EXPECT_EQ(Environ("COMPUTERNAME"), platform::hostName());
    qputenv("USERNAME", "bob");
    EXPECT_EQ(Translate("Hello %%username%%"), "Hello bob");
}
