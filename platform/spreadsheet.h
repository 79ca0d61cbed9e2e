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
/// Cells that a sheet could not hold whole are cut to the 32,767 characters a cell holds (see
/// xlsxCellText); cut, when given, tells how many and the first of them.
struct CutCells {
    qsizetype count = 0;
    qsizetype row = -1;    ///< from 0
    qsizetype column = -1; ///< from 0
};
std::optional<QByteArray> textWorkbook(qsizetype rowCount, const std::function<QStringList(qsizetype)>& row,
                                       QString* error = nullptr, CutCells* cut = nullptr);

/// The same for rows at hand.
inline std::optional<QByteArray> textWorkbook(const QList<QStringList>& rows, QString* error = nullptr,
                                              CutCells* cut = nullptr) {
    return textWorkbook(
        rows.size(), [&rows](qsizetype r) { return rows[r]; }, error, cut);
}

/// A cell's text as the sheet's XML must hold it for a spreadsheet to show it as it is. The
/// characters that XML cannot hold (U+FFFE, U+FFFF, a lone surrogate) are dropped first; then every
/// "_" that begins "_x" is escaped ("_x005F_"), so nothing in the text reads as the format's escape
/// "_xHHHH_", and NUL and the other control characters but TAB and LF are written as their escapes.
/// What is written holds at most the 32,767 characters of a cell: a longer text is cut there, never
/// inside an escape or a character, and cut (when given) is set.
QByteArray xlsxCellText(const QString& text, bool* cut = nullptr);

} // namespace platform
