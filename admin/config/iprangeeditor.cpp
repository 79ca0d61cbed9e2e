/*
 * Checks and formats the suppressed-IP-range entries of the address boxes. checkIPRange classifies
 * a start and end pair using the agent's IPv4 parser, and rangeRefusal turns that class into the
 * message shown. The box helpers strip the prompt characters, and dotCaretTarget moves the caret
 * when "." is typed.
 */
#include "admin/config/iprangeeditor.h"

#include "platform/net.h"

namespace rl {

RangeCheck checkIPRange(const QString& start, const QString& end) {
    const auto a = platform::net::parseIPv4(start);
    const auto b = platform::net::parseIPv4(end);
    if (!a || !b)
        return RangeCheck::Malformed;
    // The parsed values are compared, so an equal start and end, a single address, is Valid.
    return *a <= *b ? RangeCheck::Valid : RangeCheck::Reversed;
}

QString addressBoxText(const QString& boxText) {
    QString text = boxText;
    text.remove(QLatin1Char('_'));
    text.remove(QLatin1Char(' '));
    return text;
}

bool addressBoxEmpty(const QString& boxText) {
    QString text = addressBoxText(boxText);
    text.remove(QLatin1Char('.'));
    return text.isEmpty();
}

QString rangeItem(const QString& start, const QString& end) {
    return start + QLatin1Char('-') + end;
}

QString rangeRefusal(RangeCheck check) {
    switch (check) {
    case RangeCheck::Valid:
        return {};
    case RangeCheck::Reversed:
        return QStringLiteral(
            "To add to the exclusions list, the starting range IP address must be less than or "
            "equal to the ending range IP address!");
    case RangeCheck::Malformed:
        break;
    }
    // The agent ignores a range it cannot read, so the dialog does not store one.
    return QStringLiteral(
        "To add to the exclusions list, both the starting and the ending range must be complete IP "
        "addresses: four numbers from 0 to 255 separated by dots, written without leading zeros "
        "(for example 10.0.0.1 to 10.0.0.254)!");
}

int dotCaretTarget(int p, const QString& displayText) {
    // Positions 4, 8 and 12 begin octets 2 to 4. For example, p 5 gives 8, p 11 gives -1, and p 4
    // after "12_" gives 8 because that octet is not full.
    if ((p == 4 || p == 8 || p == 12) && !displayText.mid(p - 4, 3).contains(QLatin1Char('_')))
        return p;
    if (p < 0)
        return -1;
    if (p <= 2)
        return 4;
    if (p <= 6)
        return 8;
    if (p <= 10)
        return 12;
    return -1;
}

} // namespace rl
