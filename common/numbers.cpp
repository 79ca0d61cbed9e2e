/*
 * Converts between text and numbers under two rules, and rounds to 16- and 32-bit integers with
 * halves to even. Val reads leniently: it drops blanks, tries leadingRadix before leadingDecimal
 * and keeps whatever prefix they read. wholeNumber reads strictly: it trims the ends, accepts
 * True/False, and needs one reader to consume the whole text. CInt, CLng and the text variants
 * share checkedWhole, which throws an overflow error. The text variants throw a type mismatch
 * first when wholeNumber gives nothing.
 */
#include "common/numbers.h"

#include "common/errors.h"

#include <cmath>
#include <limits>
#include <optional>

namespace rl {
namespace {

// Reads a decimal number from the start of s (after the caller removed what it must).
// Returns the value and how many characters were used (0 when none).
std::pair<double, qsizetype> leadingDecimal(const QString& s) {
    // i counts the characters consumed from s; digits mirrors them, except that a 'd' or 'D'
    // exponent letter becomes 'e'.
    qsizetype i = 0;
    const qsizetype n = s.size();
    QString digits;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        digits += s[i++];
    qsizetype mantissaDigits = 0;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        digits += s[i++];
        ++mantissaDigits;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        digits += s[i++];
        while (i < n && s[i].unicode() < 128 && s[i].isDigit()) {
            digits += s[i++];
            ++mantissaDigits;
        }
    }
    // A sign or point with no digit beside it ("-", "+.") reads nothing, so 0 characters are used.
    if (mantissaDigits == 0)
        return {0.0, 0};
    // An exponent counts only when digits follow it ("1e" reads as 1).
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d') ||
                  s[i] == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        // The exponent is built apart and kept only if it has digits: "2e+" leaves i at the 'e'
        // and reads 2 from one character.
        QString exp = QStringLiteral("e");
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            exp += s[j++];
        const qsizetype expStart = j;
        while (j < n && s[j].unicode() < 128 && s[j].isDigit())
            exp += s[j++];
        if (j > expStart) {
            digits += exp;
            i = j;
        }
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return {ok ? value : 0.0, i};
}

// Reads "&H" or "&O" and as many digits of that base as follow, setting used to the characters
// consumed, prefix included; on nullopt, used is left untouched.
std::optional<double> leadingRadix(const QString& s, qsizetype& used) {
    if (s.size() < 2 || s[0] != QLatin1Char('&'))
        return std::nullopt;
    const QChar kind = s[1].toUpper();
    int base = 0;
    if (kind == QLatin1Char('H'))
        base = 16;
    else if (kind == QLatin1Char('O'))
        base = 8;
    else
        return std::nullopt;
    qsizetype i = 2;
    quint64 value = 0;
    while (i < s.size()) {
        const char32_t c = s[i].toUpper().unicode();
        int digit = -1;
        if (c >= U'0' && c <= U'9')
            digit = static_cast<int>(c - U'0');
        else if (c >= U'A' && c <= U'F')
            digit = static_cast<int>(c - U'A') + 10;
        // A digit too big for the base ends the number: "&O78" stops before the 8 and reads 7.
        if (digit < 0 || digit >= base)
            break;
        value = value * static_cast<quint64>(base) + static_cast<quint64>(digit);
        ++i;
    }
    used = i;
    // A bare prefix reads 0 with used 2, which wholeNumber's used > 2 test rejects.
    if (i == 2)
        return 0.0;
    // Like the original, up to 4 hex digits are a signed 16-bit value and up to 8 a signed 32-bit one.
    if (base == 16 && i - 2 <= 4 && value > 0x7FFF)
        return static_cast<double>(static_cast<qint16>(value));
    if (value <= 0xFFFFFFFFull && value > 0x7FFFFFFF)
        return static_cast<double>(static_cast<qint32>(value));
    return static_cast<double>(value);
}

// Only space, tab and LF are dropped; a CR or other whitespace still ends a number.
QString withoutBlanks(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;
    return s;
}

std::optional<double> wholeNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return -1.0;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return 0.0;
    qsizetype used = 0;
    if (auto radix = leadingRadix(t, used))
        return used == t.size() && used > 2 ? radix : std::nullopt;
    const auto [value, count] = leadingDecimal(t);
    // A number that stops short ("12abc": 2 of 5 characters) fails here, as does a text with no
    // number at all.
    if (count != t.size())
        return std::nullopt;
    return value;
}

// The range test applies to the rounded value: for qint16, 32767.5 rounds to 32768 and overflows,
// while -32768.5 rounds to -32768 and fits; NaN and infinities fail isfinite.
template <typename Int>
Int checkedWhole(double value, std::source_location where) {
    const double r = RoundHalfEven(value);
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        throw RunlineError(ErrOverflow, {}, where);
    return static_cast<Int>(r);
}

} // namespace

// Blanks go before either reader runs, so " 1 2.5" reads 12.5 and "& H10" reads 16.
double Val(const QString& text) {
    const QString s = withoutBlanks(text);
    qsizetype used = 0;
    if (auto radix = leadingRadix(s, used))
        return *radix;
    return leadingDecimal(s).first;
}

double RoundHalfEven(double value) {
    return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
}

qint16 CInt(double value, std::source_location where) {
    return checkedWhole<qint16>(value, where);
}

qint32 CLng(double value, std::source_location where) {
    return checkedWhole<qint32>(value, where);
}

qint16 CIntText(const QString& text, std::source_location where) {
    const auto value = wholeNumber(text);
    if (!value)
        throw RunlineError(ErrTypeMismatch, {}, where);
    return checkedWhole<qint16>(*value, where);
}

qint32 CLngText(const QString& text, std::source_location where) {
    const auto value = wholeNumber(text);
    if (!value)
        throw RunlineError(ErrTypeMismatch, {}, where);
    return checkedWhole<qint32>(*value, where);
}

bool IsNumeric(const QString& text) {
    return wholeNumber(text).has_value();
}

// Whole values under 1e15 print through qint64 with no exponent; others take 15 significant
// digits, so 1e15 prints "1e+15". -0.0 is not below 0, so it prints " 0".
QString Str(double value) {
    QString digits;
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        digits = QString::number(static_cast<qint64>(value));
    else
        digits = QString::number(value, 'g', 15);
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

} // namespace rl
