#include "common/errors.h"
#include "common/scramble.h"
#include "common/seams.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>

using namespace rl;

namespace {

// Hands the scrambler a fixed series of random numbers.
void scriptRandom(std::deque<double> values) {
    seams().random = [values]() mutable {
        const double next = values.front();
        values.pop_front();
        values.push_back(next);
        return next;
    };
}

QString passwordOfLength(int n) {
    // Mixed characters, two of them outside ASCII, so multi-byte text is covered too.
    const QString pool = QString::fromUtf8("aZ9 !~é€xQ");
    QString s;
    for (int i = 0; i < n; ++i)
        s += pool[i % pool.size()];
    return s;
}

} // namespace

TEST(Scramble, RoundTripsAtEveryOffsetAndLength) {
    for (int offset : {0, 1, 41}) {
        for (int length : {0, 1, 28, 60}) {
            const QString plain = passwordOfLength(length);
            const QString hex = ScrambleString(plain, offset);
            const int bytes = static_cast<int>(plain.toUtf8().size());
            EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2})+$").match(hex).hasMatch()) << hex.toStdString();
            EXPECT_GE(hex.size(), 2 * (1 + bytes + 1));
            EXPECT_LE(hex.size(), 2 * (1 + bytes + 16));
            EXPECT_EQ(UnscrambleString(hex, offset), plain) << offset << " " << length;
        }
    }
    EXPECT_EQ(UnscrambleString("", 0), "");
}

TEST(Scramble, SamePasswordScramblesDifferentlyEachTime) {
    scriptRandom({0.1, 0.2, 0.7, 0.9});
    const QString first = ScrambleString("hunter2", 5);
    const QString second = ScrambleString("hunter2", 5);
    EXPECT_NE(first, second);
    EXPECT_EQ(UnscrambleString(first, 5), "hunter2");
    EXPECT_EQ(UnscrambleString(second, 5), "hunter2");
    // Another Site's offset reads something else, without an error.
    EXPECT_NE(UnscrambleString(first, 6), "hunter2");
}

TEST(Scramble, KeyIsFrozen) {
    // Passwords already stored depend on these exact texts.
    scriptRandom({0.5, 0.99});
    EXPECT_EQ(ScrambleString("Secret", 3), "2865191510101D18147954771C152D4DF0651745126240");
    const QString long60 = passwordOfLength(60);
    EXPECT_EQ(ScrambleString("", 0), "452325744E393B281847D15B5A47456975");
    // 78 bytes at offset 41 run past the key's end and wrap: every key byte is used here.
    EXPECT_EQ(
        ScrambleString(long60, 41),
        "00322E0B1452118288CDA1833C61570D60526503A6CF95EA8A376231187C5D79289ED1D9BEFC547D30197F66433B8AEEC"
        "CB4D00E3314334B560252F1F8BDC2CF2B190F745C7A4B1C99D1A7CFE6157FC94F2313327560237DD71F4D1818790B");
}

TEST(Scramble, TextThatIsNotHexUnscramblesWithoutFailing) {
    for (const char* bad : {"ZZ", "ZZZZZZZZ", "1", "ABC", "G1G2G3", "FFFFFFFFFFFF", "-1-1", "é€"}) {
        const QString result = UnscrambleString(QString::fromUtf8(bad), 41);
        EXPECT_LE(result.toUtf8().size(), 255) << bad;
    }
    // Longer than the key from a high offset: the key positions wrap instead of running out.
    EXPECT_NO_THROW(UnscrambleString(QString(300, 'Z'), 41));
    EXPECT_NO_THROW(UnscrambleString(QString(300, 'F'), 41));
    // A length that claims more than the text holds gives what there is.
    scriptRandom({0.0, 0.0});
    const QString hex = ScrambleString("abc", 0);
    EXPECT_EQ(UnscrambleString(hex.left(4), 0), "a");
}

TEST(Scramble, PasswordsOverTwoHundredFiftyFiveBytesAreRefused) {
    EXPECT_EQ(UnscrambleString(ScrambleString(QString(255, 'x'), 41), 41), QString(255, 'x'));
    try {
        ScrambleString(QString(128, QChar(0xE9)), 0); // 256 bytes in UTF-8
        ADD_FAILURE() << "no error";
    } catch (const RunlineError& e) {
        EXPECT_EQ(e.number(), ErrInvalidCall);
    }
}
