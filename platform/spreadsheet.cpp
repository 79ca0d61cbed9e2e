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

// The sheet's limits: more rows or columns than the format holds are refused; a longer text is cut.
constexpr int kMaxCellChars = 32767;
constexpr qsizetype kMaxRows = 1048576;
constexpr qsizetype kMaxColumns = 16384;

bool writeRow(lxw_worksheet* sheet, qsizetype r, const QStringList& row, QString* error, CutCells& cut) {
    if (row.size() > kMaxColumns)
        return fail(error, QStringLiteral("too many columns for one worksheet"));
    for (qsizetype c = 0; c < row.size(); ++c) {
        if (row[c].isEmpty())
            continue;
        bool cellCut = false;
        const QByteArray text = xlsxCellText(row[c], &cellCut);
        if (cellCut && cut.count++ == 0) {
            cut.row = r;
            cut.column = c;
        }
        const lxw_error written = worksheet_write_string(
            sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text.constData(), nullptr);
        if (written != LXW_NO_ERROR)
            return fail(error, lxwText(written));
    }
    return true;
}

} // namespace

QByteArray xlsxCellText(const QString& text, bool* cut) {
    // What XML cannot hold goes first, so the escapes below are decided on the text as it is
    // written: a character dropped later could join the text around it into an escape.
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept += c;
            kept += text[++i];
        } else if (!c.isSurrogate() && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF) {
            kept += c;
        }
    }
    // The library takes C strings (a NUL would end one) and escapes control characters itself
    // without counting them against a cell's length: every escape is written here, and counted.
    QString cell;
    cell.reserve(kept.size());
    qsizetype characters = 0;
    bool cellCut = false;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept[i];
        QString written;
        qsizetype counted = 0;
        if (c.isHighSurrogate()) {
            written = kept.mid(i++, 2);
            counted = 1;
        } else if (c == u'_' && i + 1 < kept.size() && kept[i + 1] == u'x') {
            written = QStringLiteral("_x005F_");
        } else if (c.unicode() < 0x20 && c != u'\t' && c != u'\n') {
            written = QStringLiteral("_x%1_").arg(
                QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        } else {
            written = c;
        }
        if (counted == 0)
            counted = written.size();
        if (characters + counted > kMaxCellChars) {
            cellCut = true;
            break;
        }
        cell += written;
        characters += counted;
    }
    if (cut)
        *cut = cellCut;
    return cell.toUtf8();
}

std::optional<QByteArray> textWorkbook(qsizetype rowCount, const std::function<QStringList(qsizetype)>& row,
                                       QString* error, CutCells* cut) {
    CutCells cutHere;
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
        filled = writeRow(sheet, r, row(r), error, cutHere);
    if (cut)
        *cut = cutHere;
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
    // The workbook just written from the rows given, in a folder of its own: its size is theirs.
    return file.readAll();
}

} // namespace platform
