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

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether text holds the format's escape "_xHHHH_" at i.
bool escapeAt(const QString& text, qsizetype i) {
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!isHexDigit(text[k]))
            return false;
    return true;
}

bool writeRow(lxw_worksheet* sheet, qsizetype r, const QStringList& row, QString* error) {
    if (row.size() > kMaxColumns)
        return fail(error, QStringLiteral("too many columns for one worksheet"));
    for (qsizetype c = 0; c < row.size(); ++c) {
        if (row[c].isEmpty())
            continue;
        if (row[c].size() > kMaxCellChars)
            return fail(error, QStringLiteral("a cell holds more than 32767 characters"));
        const QByteArray text = xlsxCellText(row[c]);
        const lxw_error written = worksheet_write_string(
            sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text.constData(), nullptr);
        if (written != LXW_NO_ERROR)
            return fail(error, lxwText(written));
    }
    return true;
}

} // namespace

QByteArray xlsxCellText(const QString& text) {
    // The library (1.1.4) writes the control characters U+0001 to U+001F but TAB and LF as their
    // escapes itself; it leaves a text that already reads as an escape alone, and it takes C
    // strings, which a NUL would end.
    QString cell;
    cell.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cell += c;
            cell += text[++i];
        } else if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            continue;
        } else if (c.unicode() == 0) {
            cell += QStringLiteral("_x0000_");
        } else {
            if (escapeAt(text, i))
                cell += QStringLiteral("_x005F");
            cell += c;
        }
    }
    return cell.toUtf8();
}

std::optional<QByteArray> textWorkbook(qsizetype rowCount, const std::function<QStringList(qsizetype)>& row,
                                       QString* error) {
    if (rowCount > kMaxRows) {
        fail(error, QStringLiteral("too many rows for one worksheet"));
        return std::nullopt;
    }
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
    // Each row goes to the sheet's file as soon as the next begins, its texts inline: the library
    // holds one row, not the whole sheet.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) {
        fail(error, QStringLiteral("the workbook could not be created"));
        return std::nullopt;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    bool filled = sheet != nullptr || fail(error, QStringLiteral("no worksheet"));
    for (qsizetype r = 0; filled && r < rowCount; ++r)
        filled = writeRow(sheet, r, row(r), error);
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
