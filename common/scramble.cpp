#include "common/scramble.h"

#include "common/errors.h"
#include "common/numbers.h"
#include "common/seams.h"

#include <QByteArray>
#include <QRegularExpression>

#include <string_view>

namespace rl {
namespace {

// Every stored password depends on these 86 bytes: changing one makes every Sites file and
// settings file unreadable.
constexpr std::string_view kKey =
    "EIG.6|vbuirv#,2Q_@cSHn.eZjbZxEMJm.\xA3-ykw8*NSt24soA!/#/D06WYrD}efwh&O3PBE}XV]x;<P,,QCFFb";
static_assert(kKey.size() == 86);

// The key byte at a 1-based position. Positions wrap around the key, so a long password at a high
// Site index never runs past its end; every position that fits the key reads as it always has.
unsigned char keyAt(qint64 position) {
    const qint64 size = static_cast<qint64>(kKey.size());
    const qint64 index = ((position - 1) % size + size) % size;
    return static_cast<unsigned char>(kKey[static_cast<size_t>(index)]);
}

// Int(r * n) + 1 for a random r in [0, 1), kept within 1 to n whatever the generator hands back.
int randomFrom1To(int n) {
    return qBound(1, static_cast<int>(seams().random() * n) + 1, n);
}

} // namespace

QString ScrambleString(const QString& plain, int keyOffset) {
    const QByteArray bytes = plain.toUtf8();
    if (bytes.size() > 255)
        throw RunlineError(ErrInvalidCall);
    QByteArray sequence;
    sequence += static_cast<char>(bytes.size());
    sequence += bytes;
    const int start = randomFrom1To(50);
    const int count = randomFrom1To(16);
    for (int i = 0; i < count; ++i)
        sequence += static_cast<char>(keyAt(start + i));

    QByteArray scrambled;
    scrambled.reserve(sequence.size());
    for (qsizetype i = 0; i < sequence.size(); ++i)
        scrambled += static_cast<char>(static_cast<unsigned char>(sequence[i]) ^ keyAt(i + 1 + keyOffset));
    return QString::fromLatin1(scrambled.toHex().toUpper());
}

bool looksScrambled(const QString& text) {
    static const QRegularExpression scrambled(QStringLiteral("^(?:[0-9A-Fa-f]{2}){2,}$"));
    return scrambled.match(text).hasMatch();
}

QString UnscrambleString(const QString& hexText, int keyOffset) {
    QByteArray out;
    qsizetype length = 0;
    qint64 k = 1;
    for (qsizetype i = 0; i < hexText.size(); i += 2, ++k) {
        // Read the way the original did: the leading hex digits of the pair, none giving 0.
        const int b = static_cast<int>(Val(QStringLiteral("&H") + hexText.mid(i, 2))) & 0xFF;
        const int c = b ^ keyAt(k + keyOffset);
        if (i == 0)
            length = c;
        else
            out += static_cast<char>(c);
    }
    return QString::fromUtf8(out.left(length));
}

} // namespace rl
