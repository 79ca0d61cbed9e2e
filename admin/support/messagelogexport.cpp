/*
 * Builds the message log's three reports from the same inputs: the column heads from exportHeads
 * and each log row turned into cells by exportRow. The HTML and CSV reports are written a row at a
 * time into a ReportSink. storeReport gathers those bytes into pieces of at least kFilePieceBytes
 * and commits the file once all of them are written. The workbook is produced in one call by
 * platform::textWorkbook, which asks for its rows by index. reportStyle supplies the HTML page's
 * style sheet from the shared folder, installing the built-in sheet there when none exists and
 * falling back to it on any problem.
 */
#include "admin/support/messagelogexport.h"

#include "admin/data/messagelog.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "platform/files.h"
#include "platform/spreadsheet.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace rl {
namespace {

const QString kCrlf = QStringLiteral("\r\n");
const QString kQuote = QStringLiteral("\"");

/// Widths of the report's column heads in pixels; 0 gives none.
int headWidth(int column) {
    // Type, Alert? and the Site columns get no width and are left to the browser.
    switch (column) {
    case 0:
        return 150; // Date
    case 1:
        return 100; // User
    case 2:
        return 100; // Computer
    case 5:
        return 140; // Validity
    case 6:
        return 500; // Message
    default:
        return 0;
    }
}

QString validityCell(const QString& field) {
    // A validity that is no number (a damaged line) is shown as it stands.
    if (!IsNumeric(field))
        return field;
    // E.g. "0" gives "(No timeout)" and "15" gives "15 minute(s)".
    return Val(field) == 0 ? QStringLiteral("(No timeout)") : field + QStringLiteral(" minute(s)");
}

} // namespace

QStringList exportHeads(const QStringList& siteNames) {
    QStringList heads{QStringLiteral("Date"),   QStringLiteral("User"),   QStringLiteral("Computer"),
                      QStringLiteral("Type"),   QStringLiteral("Alert?"), QStringLiteral("Validity"),
                      QStringLiteral("Message")};
    // There are 49 - 7 = 42 slots. value() returns an empty name past the list's end, which pads a
    // short list, and names beyond the 42nd are never read.
    for (int slot = 0; slot < kExportColumns - kFixedColumns; ++slot)
        heads << siteNames.value(slot);
    return heads;
}

QStringList exportRow(const QString& logRow) {
    QStringList cells = messageLogFields(logRow);
    // The guard keeps a row too short to hold a validity field from being indexed past its end;
    // such a row is returned unchanged.
    if (cells.size() > 5)
        cells[5] = validityCell(cells[5]);
    return cells;
}

QString reportFileName(const QDateTime& localTime, const QString& extension) {
    // The time is written as year, month, day, then 24-hour hour, minute and second, all
    // zero-padded, so the names of reports made in different seconds differ and sort in time
    // order.
    return QStringLiteral("Runline Message Log File - ") +
           localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")) + extension;
}

QString builtInReportStyle() {
    // The same text serves both as the fallback and as the content first installed in the shared
    // folder.
    return QStringLiteral("body, table { font-family: Verdana, Arial, sans-serif; font-size: 9pt; }\r\n"
                          "table { border-collapse: collapse; }\r\n"
                          "td { border: 1px solid #c0c0c0; padding: 2px 4px; vertical-align: top; }\r\n"
                          "thead td { background-color: #000080; color: #ffffff; font-weight: bold; }\r\n"
                          "tr.alt td { background-color: #eef2f8; }\r\n");
}

QString reportStyle() {
    const QString folder = QDir(AllUsersDataFolder).filePath(QStringLiteral("styles"));
    const QString path = QDir(folder).filePath(QStringLiteral("default.style"));
    const QFileInfo folderInfo(folder);
    // A "styles" that is a link, or exists but is no folder, returns the built-in sheet before
    // anything on disk is read or created.
    if (folderInfo.isSymLink() || (folderInfo.exists() && !folderInfo.isDir()))
        return builtInReportStyle();
    try {
        // QFileInfo::exists follows links and reports a dangling link as missing, so the isSymLink
        // test keeps the install from ever writing through a link.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            // Installed as the program would have shipped it, for the administrator to change.
            platform::makeSharedFolder(folder);
            writeTextLines(path, splitLines(builtInReportStyle()));
        }
        // Reading at most one byte over the limit shows an oversized file without reading it all:
        // 262145 bytes read means it is larger than 262144.
        const QByteArray bytes = readFileBytesNoLink(path, kMaxReportStyleBytes + 1);
        if (bytes.size() > kMaxReportStyleBytes)
            return builtInReportStyle();
        return decodeText(bytes);
    } catch (const RunlineError&) {
        // Any RunlineError, from creating the folder, writing the sheet or reading it, falls back
        // to the built-in sheet.
        return builtInReportStyle();
    }
}

void storeReport(const QString& path, const std::function<void(const ReportSink&)>& make) {
    WholeFileWriter file(path);
    QByteArray piece;
    make([&file, &piece](const QByteArray& bytes) {
        piece += bytes;
        // Bytes are batched until the piece reaches kFilePieceBytes, so the file sees a few large
        // writes rather than one per row.
        if (piece.size() >= kFilePieceBytes) {
            file.write(piece);
            piece.clear();
        }
    });
    // The last piece is below kFilePieceBytes and may be empty. It must be written before commit,
    // because commit is what makes the file whole, and an exception from make skips both.
    file.write(piece);
    file.commit();
}

void htmlReport(const ReportSink& write, const QStringList& heads, const QStringList& logRows,
                const QString& style, const QString& generatedOn, const QString& userName) {
    QStringList lines;
    // The style sheet goes in as it stands between the style tags, while generatedOn and userName
    // below are escaped.
    lines << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                            "\"http://www.w3.org/TR/html4/strict.dtd\">")
          << QStringLiteral("<html>") << QStringLiteral("<head>")
          << QStringLiteral("<title>Runline Message Log Report</title>")
          << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">")
          << QStringLiteral("<style type=\"text/css\">") << style << QStringLiteral("</style>")
          << QStringLiteral("</head>");
    lines << QStringLiteral("<table>")
          << QStringLiteral("<tr><td>Runline Administrator - Message Log Report - generated on ") +
                 generatedOn.toHtmlEscaped() + QStringLiteral(" by ") + userName.toHtmlEscaped() +
                 QStringLiteral("</td></tr>")
          << QStringLiteral("</table>");
    // The entity without its semicolon, as browsers have always accepted it.
    lines << QStringLiteral("<p>") << QStringLiteral("&nbsp") << QStringLiteral("&nbsp")
          << QStringLiteral("</p>");
    // The extra first column numbers the rows and is 25 pixels wide.
    QString head = QStringLiteral("<thead><tr><td style=\"width:25px\">No.</td>");
    for (int c = 0; c < heads.size(); ++c) {
        const int width = headWidth(c);
        head +=
            QStringLiteral("<td") +
            (width != 0 ? QStringLiteral(" style=\"width:") + QString::number(width) + QStringLiteral("px\"")
                        : QString()) +
            QLatin1Char('>') + heads[c].toHtmlEscaped() + QStringLiteral("</td>");
    }
    head += QStringLiteral("</tr></thead>");
    lines << QStringLiteral("<table>") << head << QStringLiteral("<tbody>");
    // Everything up to the opening tbody goes out in one write; after that each row is a write of
    // its own, so the page is never held whole.
    write(joinLinesCrlf(lines));
    for (qsizetype r = 0; r < logRows.size(); ++r) {
        // Rows are numbered from 1 while r counts from 0, so the first, third and later
        // odd-numbered rows get the shaded "alt" class.
        QString row = r % 2 == 0 ? QStringLiteral("<tr class=\"alt\">") : QStringLiteral("<tr>");
        row += QStringLiteral("<td>") + QString::number(r + 1) + QStringLiteral("</td>");
        // A row gets as many cells as its own fields, so a row from a time with fewer Sites ends
        // before the heads do.
        for (const QString& cell : exportRow(logRows[r]))
            row += QStringLiteral("<td>") +
                   (cell.isEmpty() ? QStringLiteral("&nbsp") : cell.toHtmlEscaped()) +
                   QStringLiteral("</td>");
        row += QStringLiteral("</tr>");
        write(joinLinesCrlf({row}));
    }
    write(joinLinesCrlf({QStringLiteral("</tbody>"), QStringLiteral("</table>"), QStringLiteral("</html>")}));
}

QString csvField(const QString& cell) {
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) &&
        !cell.contains(QLatin1Char('\r')) && !cell.contains(QLatin1Char('\n')))
        return cell;
    QString quoted = cell;
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

void csvReport(const ReportSink& write, const QStringList& heads, const QStringList& logRows) {
    // Each cell is quoted as csvField requires and the cells are joined with commas; the line end
    // is added by joinLinesCrlf.
    const auto join = [](const QStringList& cells) {
        QStringList fields;
        fields.reserve(cells.size());
        for (const QString& cell : cells)
            fields << csvField(cell);
        return fields.join(QLatin1Char(','));
    };
    write(joinLinesCrlf({join(heads)}));
    for (const QString& row : logRows)
        write(joinLinesCrlf({join(exportRow(row))}));
}

std::optional<QByteArray> workbookReport(const QStringList& heads, const QStringList& logRows, QString* error,
                                         platform::CutCells* cutCells) {
    // The workbook has one row more than the log for the heads: row 0 asks for the heads and row r
    // for logRows[r - 1], each built only when asked for.
    return platform::textWorkbook(
        logRows.size() + 1, [&](qsizetype r) { return r == 0 ? heads : exportRow(logRows[r - 1]); }, error,
        cutCells);
}

QString cutCellsTrace(const platform::CutCells& cut) {
    // An empty string means nothing was cut, so a caller can skip the trace when the result is
    // empty.
    if (cut.count == 0)
        return {};
    // Sheet rows and columns as the spreadsheet numbers them: the heads are row 1.
    return QStringLiteral("WARNING: ") + QString::number(cut.count) +
           QStringLiteral(" cell(s) of the workbook would have held more than the 32767 characters a cell "
                          "holds and were cut there, the first in row ") +
           QString::number(cut.row + 1) + QStringLiteral(", column ") + QString::number(cut.column + 1);
}

QString localFileUrl(const QString& path) {
    // The path is made absolute first, so a relative one still gives a complete file address;
    // FullyEncoded percent-encodes characters such as blanks.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace rl
