#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

/// A workbook of one worksheet, as the spreadsheet program would have been given it: row 1 of the
/// sheet is row(0), and so on up to rowCount rows; every cell is written as text, so a value such
/// as "0800123456" keeps its leading zero, and a text reads back as it was given (see
/// xlsxCellText). The rows are asked for one at a time and not kept, so a large sheet costs little
/// memory. Returns the bytes of the .xlsx file, or nothing with the reason in error when the
/// workbook could not be made.
std::optional<QByteArray> textWorkbook(qsizetype rowCount, const std::function<QStringList(qsizetype)>& row,
                                       QString* error = nullptr);

/// The same for rows at hand.
inline std::optional<QByteArray> textWorkbook(const QList<QStringList>& rows, QString* error = nullptr) {
    return textWorkbook(rows.size(), [&rows](qsizetype r) { return rows[r]; }, error);
}

/// A cell's text as the sheet's XML must hold it for a spreadsheet to show it as it is: a text
/// that reads as the format's escape "_xHHHH_" is escaped itself ("_x005F_xHHHH_"), a NUL is
/// written as its escape, and characters that XML cannot hold (U+FFFE, U+FFFF, a lone surrogate)
/// are dropped. The other control characters the library escapes itself.
QByteArray xlsxCellText(const QString& text);

} // namespace platform
