#pragma once

#include <QString>

#include <source_location>

namespace rl {

/// The leading-number rule of the system's files: blanks, tabs and line feeds anywhere are
/// ignored, then an optional sign, digits, a decimal point and an exponent are read as far as
/// they go; "&H" and "&O" prefixes read hexadecimal and octal. Text after the number is ignored;
/// no number gives 0.
double Val(const QString& text);

/// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

/// Whole-number conversions with halves to the even neighbour. Raise error 6 (Overflow) when the
/// result does not fit 16 bits (CInt) or 32 bits (CLng).
qint16 CInt(double value, std::source_location where = std::source_location::current());
qint32 CLng(double value, std::source_location where = std::source_location::current());

/// Conversion of a text that must be a number as a whole (leading and trailing blanks allowed):
/// "12.5" gives 12, "abc" or "12abc" raise error 13 (Type mismatch), "" too; a value out of range
/// raises error 6 (Overflow). "True"/"False" count as -1/0.
qint16 CIntText(const QString& text, std::source_location where = std::source_location::current());
qint32 CLngText(const QString& text, std::source_location where = std::source_location::current());

/// Whether the whole text (blanks around it allowed) reads as a number.
bool IsNumeric(const QString& text);

/// Number to text with the original's leading blank for values that are not negative
/// (Str(5) = " 5", Str(-5) = "-5", Str(2.5) = " 2.5").
QString Str(double value);

} // namespace rl
