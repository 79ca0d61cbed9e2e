#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

/// A workbook of one worksheet, as the spreadsheet program would have been given it: row 1 of the
/// sheet is rows[0], and so on; every cell is written as text, so a value such as "0800123456"
/// keeps its leading zero. Returns the bytes of the .xlsx file, or nothing with the reason in
/// error when the workbook could not be made.
std::optional<QByteArray> textWorkbook(const QList<QStringList>& rows, QString* error = nullptr);

} // namespace platform
