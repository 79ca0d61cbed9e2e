#pragma once

#include <QString>

namespace rl {

/// Scrambles a password for storing in a settings file: the length and the password's UTF-8 bytes
/// followed by 1 to 16 random padding bytes, each XORed with the key at its position plus
/// keyOffset, as upper-case hexadecimal. The same password scrambles differently each time; the
/// key offset (0 for the proxy password, the Site's index for a Site's) makes equal passwords of
/// different Sites differ. Throws RunlineError 5 for a password of more than 255 bytes.
QString ScrambleString(const QString& plain, int keyOffset);

/// The password back from ScrambleString's text with the same key offset. Text that is not
/// hexadecimal reads its invalid pairs as 0 and gives a meaningless result, never an error; the
/// empty text gives the empty password.
QString UnscrambleString(const QString& hexText, int keyOffset);

/// Whether a text reads as ScrambleString's (in either letter case, as a hand may copy it): hex
/// digits, two for each byte, at least two bytes. For a copy that must hold no password even
/// where a damaged record puts one in another field's place.
bool looksScrambled(const QString& text);

} // namespace rl
