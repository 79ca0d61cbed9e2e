#include "platform/spreadsheet.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace platform {
namespace {

bool fail(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}

QString lxwText(lxw_error code) {
    return QString::fromUtf8(lxw_strerror(code));
}

// The sheet's limits: a longer text or more rows than the format holds is refused, not cut.
constexpr int kMaxCellChars = 32767;
constexpr qsizetype kMaxRows = 1048576;
constexpr qsizetype kMaxColumns = 16384;

bool writeRows(lxw_worksheet* sheet, const QList<QStringList>& rows, QString* error) {
    if (rows.size() > kMaxRows)
        return fail(error, QStringLiteral("too many rows for one worksheet"));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (row.size() > kMaxColumns)
            return fail(error, QStringLiteral("too many columns for one worksheet"));
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty())
                continue;
            if (row[c].size() > kMaxCellChars)
                return fail(error, QStringLiteral("a cell holds more than 32767 characters"));
            const QByteArray text = row[c].toUtf8();
            const lxw_error written = worksheet_write_string(
                sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text.constData(), nullptr);
            if (written != LXW_NO_ERROR)
                return fail(error, lxwText(written));
        }
    }
    return true;
}

} // namespace

std::optional<QByteArray> textWorkbook(const QList<QStringList>& rows, QString* error) {
    // The library writes only to a named file: it is made in a folder of its own and read back, so
    // the caller stores the bytes as it stores every other file (whole or not at all).
    QTemporaryDir folder;
    if (!folder.isValid()) {
        fail(error, folder.errorString());
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("workbook.xlsx")));
    const QByteArray tmpdir = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) {
        fail(error, QStringLiteral("the workbook could not be created"));
        return std::nullopt;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    const bool filled = sheet ? writeRows(sheet, rows, error) : fail(error, QStringLiteral("no worksheet"));
    const lxw_error closed = workbook_close(workbook);
    if (!filled)
        return std::nullopt;
    if (closed != LXW_NO_ERROR) {
        fail(error, lxwText(closed));
        return std::nullopt;
    }
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace platform
