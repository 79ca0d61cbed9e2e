/*
 * Tests the export of the message log as an HTML report, a CSV file and a workbook. It first
 * checks the formatting functions on their own: exportRow, exportHeads, csvField, the report
 * makers and the workbook writer. Then it checks the browser form's export buttons. Each report
 * maker writes through a ReportSink that receives byte pieces, and made() joins them. CSV and
 * workbook files are read back by an external Python reader whose JSON rows are compared with what
 * exportRow gives. The button tests build an ExportFixture first, because it points the data
 * folders at temporary ones, scripts the message boxes, fixes the clock that names each report and
 * captures every document the form asks to open.
 */
#include "admin/console/frmRunlineAdmin.h"
#include "admin/console/readback.h"
#include "admin/data/messagelog.h"
#include "admin/support/frmViewMessageLog.h"
#include "admin/support/messagelogexport.h"
#include "common/datafolders.h"
#include "common/formtimer.h"
#include "common/globals.h"
#include "common/site.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "platform/spreadsheet.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include "ui_frmViewMessageLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace rl;

namespace {

// Joins fields with tabs, the form one log line takes, so a row of fields can be written into the
// log or passed to exportRow.
QString tabs(const QStringList& fields) {
    return fields.join(QLatin1Char('\t'));
}

// Gives 42 names, "Site 1" to "Site 42", one per site column. After the seven fixed heads they put
// "Site 42" at index 7 + 41 = 48.
QStringList siteNames() {
    QStringList names;
    for (int i = 0; i < 42; ++i)
        names << QStringLiteral("Site %1").arg(i + 1);
    return names;
}

/// Rows whose texts try every hazard of the three formats.
QList<QStringList> hazardousRows() {
    // All 42 site flags are "Yes" except the last, so the first row fills every site column and
    // its last one differs from the rest.
    QStringList all(42, QStringLiteral("Yes"));
    all[41] = QStringLiteral("No");
    // The first row has markup, an ampersand, quotes and a comma across a full width of fields.
    // The second has a number with a leading zero, a validity of 15, a line break and only five
    // site flags, so it holds 12 fields. The third is a single empty field, which is an empty log
    // line.
    return {
        QStringList{QStringLiteral("12/12/2026 10:00:00"), QStringLiteral("jsmith"), QStringLiteral("PC1"),
                    QStringLiteral("Info"), QStringLiteral("Yes"), QStringLiteral("0"),
                    QStringLiteral("<script>alert('x')</script> & \"quoted\", with a comma")} +
            all,
        QStringList{QStringLiteral("12/12/2026 11:00:00"), QStringLiteral("0800123456"),
                    QStringLiteral("PC2"), QStringLiteral("Warning"), QStringLiteral("No"),
                    QStringLiteral("15"), QStringLiteral("Line one\nline two, \"three\"")} +
            QStringList(5, QStringLiteral("Yes")),
        QStringList{QString()},
    };
}

/// The hazardous rows as the log holds them, one line each.
QStringList hazardousLog() {
    // Each row becomes one tab-joined line. The second row's line break stays inside its line
    // here, unlike in the fixture's log.
    QStringList rows;
    for (const QStringList& row : hazardousRows())
        rows << tabs(row);
    return rows;
}

/// The cells the reports give for log rows.
QList<QStringList> exported(const QStringList& logRows) {
    // Runs exportRow on each log line. The result is the grid of cells every report is expected to
    // hold for those lines.
    QList<QStringList> grid;
    for (const QString& row : logRows)
        grid << exportRow(row);
    return grid;
}

/// Reads a report back with Python's readers; the rows as text.
QList<QStringList> readBack(const QString& kind, const QString& path) {
    // Runs python3 with the reader script, the kind ("csv" or "xlsx") and the file path.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(RUNLINE_READ_REPORT), kind, path});
    // Waits up to 30 seconds. A timeout or a non-zero exit records a failure and returns no rows,
    // so the caller's comparison fails as well.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << (cell.isString() ? cell.toString() : QStringLiteral("<not text>"));
        rows << cells;
    }
    return rows;
}

/// A report's bytes as its maker writes them.
QByteArray made(const std::function<void(const ReportSink&)>& make) {
    QByteArray bytes;
    // The sink appends each piece in the order the maker writes it, so the bytes are exactly what
    // a file would receive.
    make([&bytes](const QByteArray& piece) { bytes += piece; });
    return bytes;
}

/// A sheet's rows as wide as the report and as many as expected: a sheet keeps no empty cell, so
/// trailing empty cells and rows of nothing but empty cells are not in it.
QList<QStringList> padded(QList<QStringList> rows, qsizetype count) {
    // Empty rows are added until there are count rows, then each row is padded to kExportColumns
    // with empty cells. Rows already longer are left as they are. Both sides of a comparison get
    // the same padding.
    while (rows.size() < count)
        rows << QStringList();
    for (QStringList& r : rows)
        while (r.size() < kExportColumns)
            r << QString();
    return rows;
}

} // namespace

// exportRow keeps each row's own length and rewrites only field 5, the validity. "0" becomes "(No
// timeout)" and a number n becomes "n minute(s)". A text that is not a number, such as "soon",
// stays as it is.
TEST(MessageLogExport, EveryRowKeepsItsOwnLengthAndItsValidityInWords) {
    // A row from before Sites were added is not padded to the heads; a longer one is not cut.
    QStringList tooLong = QStringList(60, QStringLiteral("x"));
    tooLong[5] = QStringLiteral("2");
    const struct {
        QStringList row;
        QString validity;
    } cases[] = {
        {{QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("Info"),
          QStringLiteral("No"), QStringLiteral("0"), QStringLiteral("t")},
         QStringLiteral("(No timeout)")},
        {{QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("Info"),
          QStringLiteral("No"), QStringLiteral("15"), QStringLiteral("t"), QStringLiteral("Yes")},
         QStringLiteral("15 minute(s)")},
        {{QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("Info"),
          QStringLiteral("No"), QStringLiteral("1"), QStringLiteral("t")},
         QStringLiteral("1 minute(s)")},
        {{QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("Info"),
          QStringLiteral("No"), QStringLiteral("soon")},
         QStringLiteral("soon")},
        {{QString()}, QString()},
        {QStringList{QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("Info"),
                     QStringLiteral("No"), QStringLiteral("0"), QStringLiteral("t")} +
             QStringList(5, QStringLiteral("Yes")),
         QStringLiteral("(No timeout)")},
        {tooLong, QStringLiteral("2 minute(s)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.join(QLatin1Char('|')).toStdString());
        const QStringList cells = exportRow(tabs(c.row));
        // The cell count must equal the field count, which proves that no padding or cutting
        // happened.
        ASSERT_EQ(cells.size(), c.row.size());
        // value(5) gives an empty string for a row with fewer than six cells, which matches the
        // empty row's expected validity.
        EXPECT_EQ(cells.value(5), c.validity);
        for (int i = 0; i < cells.size(); ++i) {
            if (i != 5) {
                // Every field other than the validity must pass through unchanged, including the
                // "Yes"/"No" flags and the message text.
                EXPECT_EQ(cells[i], c.row[i]);
            }
        }
    }
    // Heads are built from the 42 site names, and their count must equal kExportColumns.
    const QStringList heads = exportHeads(siteNames());
    ASSERT_EQ(heads.size(), kExportColumns);
    EXPECT_EQ(heads.mid(0, 7),
              (QStringList{QStringLiteral("Date"), QStringLiteral("User"), QStringLiteral("Computer"),
                           QStringLiteral("Type"), QStringLiteral("Alert?"), QStringLiteral("Validity"),
                           QStringLiteral("Message")}));
    // Site 1 sits at index 7, right after "Message", so Site 42 is at index 48.
    EXPECT_EQ(heads[48], QStringLiteral("Site 42"));
}

// A field is quoted only when it holds a comma, a quote or a line break, and each inner quote is
// doubled. An empty field or a number with a leading zero is left bare.
TEST(MessageLogExport, CsvFieldsFollowRfc4180) {
    const struct {
        QString cell, field;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
        {QStringLiteral("0800123456"), QStringLiteral("0800123456")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\", now"), QStringLiteral("\"say \"\"hi\"\", now\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("\"two\r\nlines\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvField(c.cell), c.field) << c.cell.toStdString();
}

TEST(MessageLogExport, TheHtmlReportEscapesEveryTextAndInlinesTheStyle) {
    // The expected grid decides how many data rows the report must hold.
    const QList<QStringList> grid = exported(hazardousLog());
    QStringList names = siteNames();
    // A site name with markup shows that the heads are escaped as well as the cells.
    names[3] = QStringLiteral("R&D <Lab>");
    const QString html = QString::fromUtf8(made([&](const ReportSink& write) {
        htmlReport(write, exportHeads(names), hazardousLog(), QStringLiteral("td { color: red; }"),
                   QStringLiteral("12/12/2026 12:00:00"), QStringLiteral("<admin>"));
    }));
    // The report ends its lines with CR LF, so splitting on that sequence gives one line per
    // entry.
    const QStringList lines = html.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                                       "\"http://www.w3.org/TR/html4/strict.dtd\">"));
    EXPECT_EQ(lines.mid(5, 3),
              (QStringList{QStringLiteral("<style type=\"text/css\">"), QStringLiteral("td { color: red; }"),
                           QStringLiteral("</style>")}));
    // The user name shown in the banner is escaped too, and its row closes on the same line.
    EXPECT_TRUE(html.contains(QStringLiteral("generated on 12/12/2026 12:00:00 by &lt;admin&gt;</td></tr>")));
    // No raw script tag may appear anywhere, so the markup in the first row's message came out
    // escaped.
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(
        html.contains(QStringLiteral("&lt;script&gt;alert('x')&lt;/script&gt; &amp; &quot;quoted&quot;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>R&amp;D &lt;Lab&gt;</td>")));
    // The report holds a paragraph of two &nbsp lines, matched here exactly with CR LF between
    // them.
    EXPECT_TRUE(html.contains(QStringLiteral("<p>\r\n&nbsp\r\n&nbsp\r\n</p>")));
    // The head: No. at 25 pixels, widths for Date, User, Computer, Validity and Message only.
    const qsizetype headLine = lines.indexOf(QRegularExpression(QStringLiteral("^<thead>.*")));
    ASSERT_GE(headLine, 0);
    const QString head = lines[headLine];
    EXPECT_TRUE(head.startsWith(
        QStringLiteral("<thead><tr><td style=\"width:25px\">No.</td>"
                       "<td style=\"width:150px\">Date</td><td style=\"width:100px\">User</td>"
                       "<td style=\"width:100px\">Computer</td><td>Type</td><td>Alert?</td>"
                       "<td style=\"width:140px\">Validity</td>"
                       "<td style=\"width:500px\">Message</td><td>Site 1</td>")));
    // The head has one cell for "No." plus one for each export column. Only head cells carry a
    // style, so they are counted by "<td" rather than "<td>".
    EXPECT_EQ(head.count(QStringLiteral("<td")), 1 + kExportColumns);
    // Every row: the number and a cell for each of its own fields; the first and every second one
    // shaded.
    const QStringList rows =
        lines.filter(QRegularExpression(QStringLiteral("^<tr( class=\"alt\")?><td>\\d+</td>")));
    ASSERT_EQ(rows.size(), grid.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        // Cells are counted as "<td>", which leaves out the styled head cells. The first row gives
        // 1 + 49 = 50, the second 1 + 12 = 13 and the third 1 + 1 = 2, so no row is padded to the
        // heads.
        EXPECT_EQ(rows[r].count(QStringLiteral("<td>")), 1 + hazardousRows()[r].size());
        // Rows 0 and 2 are the ones shaded with class "alt", where r % 2 == 0.
        EXPECT_EQ(rows[r].startsWith(QStringLiteral("<tr class=\"alt\">")), r % 2 == 0);
    }
    EXPECT_TRUE(rows[1].contains(QStringLiteral("<td>0800123456</td>")));
    EXPECT_TRUE(rows[1].contains(QStringLiteral("<td>15 minute(s)</td>")));
    EXPECT_TRUE(rows[0].contains(QStringLiteral("<td>(No timeout)</td>")));
    // The third row's single empty field is written as &nbsp rather than as an empty cell.
    EXPECT_TRUE(rows[2].contains(QStringLiteral("<td>&nbsp</td>")));
    // The last pieces are the closing tbody, table and html lines, followed by an empty piece
    // because the report ends in CR LF.
    EXPECT_TRUE(lines.mid(lines.size() - 4) ==
                (QStringList{QStringLiteral("</tbody>"), QStringLiteral("</table>"),
                             QStringLiteral("</html>"), QString()}));
}

TEST(MessageLogExport, TheStyleSheetIsInstalledWhenMissingAndTheBuiltInOneStandsIn) {
    // TempDataFolders and SetDataFolders together point AllUsersDataFolder at a fresh temporary
    // folder, so no style sheet exists yet.
    rltest::TempDataFolders folders;
    SetDataFolders();
    const QString path = QDir(AllUsersDataFolder).filePath(QStringLiteral("styles/default.style"));
    // With no file present, reportStyle returns the built-in style and installs it at the path.
    EXPECT_EQ(reportStyle().trimmed(), builtInReportStyle().trimmed());
    EXPECT_TRUE(QFileInfo::exists(path));
    // Once the file is replaced, the next call reads it verbatim, CR LF included and untrimmed.
    ASSERT_TRUE(rltest::putBytes(path, "td { color: teal; }\r\n"));
    EXPECT_EQ(reportStyle(), QStringLiteral("td { color: teal; }\r\n"));
    // A style that cannot be read or installed (a folder in its place) leaves the built-in one.
    ASSERT_TRUE(QFile::remove(path));
    // A folder where the file was can be neither read nor replaced, so the built-in style comes
    // back exactly.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(reportStyle(), builtInReportStyle());
}

TEST(MessageLogExport, AStyleSheetReachedThroughALinkOrTooLargeIsNeitherReadNorWritten) {
    // A text that must never appear in a report. It is only compared, never read.
    const QString privateText = QStringLiteral("root:$6$private:19000:0:99999:7:::");
    const struct {
        const char* name;
        // Puts the hazard in place under the all-users folder; other is a folder outside it.
        std::function<bool(const QString& styles, const QString& other)> arrange;
    } cases[] = {
        {"a link in the style sheet's place",
         [&privateText](const QString& styles, const QString& other) {
             // The text is put outside, then a symbolic link named default.style is placed in the
             // styles folder pointing at it.
             const QString secret = QDir(other).filePath(QStringLiteral("private"));
             return rltest::putBytes(secret, privateText.toUtf8()) && QDir().mkpath(styles) &&
                    QFile::link(secret, QDir(styles).filePath(QStringLiteral("default.style")));
         }},
        {"a styles folder that is a link to another one",
         [](const QString& styles, const QString& other) { return QFile::link(other, styles); }},
        {"a link to another folder's style sheet",
         [&privateText](const QString& styles, const QString& other) {
             // The outside folder holds a default.style, and the styles folder links to that
             // folder.
             return rltest::putBytes(QDir(other).filePath(QStringLiteral("default.style")),
                                     privateText.toUtf8()) &&
                    QFile::link(other, styles);
         }},
        {"a file in the styles folder's place",
         [](const QString& styles, const QString&) {
             // A plain file stands where the styles folder should be, so the folder can be neither
             // entered nor created.
             return rltest::putBytes(styles, "td { color: red; }");
         }},
        {"a style sheet larger than one",
         [](const QString& styles, const QString&) {
             // The sheet is one byte over kMaxReportStyleBytes.
             return QDir().mkpath(styles) &&
                    rltest::putBytes(QDir(styles).filePath(QStringLiteral("default.style")),
                                     QByteArray(kMaxReportStyleBytes + 1, 'x'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fresh data folders and outside folder, so one case's links cannot
        // affect the next.
        rltest::TempDataFolders folders;
        SetDataFolders();
        QTemporaryDir other;
        const QString styles = QDir(AllUsersDataFolder).filePath(QStringLiteral("styles"));
        ASSERT_TRUE(c.arrange(styles, other.path()));
        // The outside folder's entries are listed before reportStyle runs, so any file written
        // through a link shows up as a difference afterwards.
        const QStringList otherBefore = QDir(other.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        EXPECT_EQ(reportStyle(), builtInReportStyle());

        EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), otherBefore)
            << "something was made in another folder";
    }
}

TEST(MessageLogExport, AWorkbookHoldsEveryCellAsText) {
    // The expected rows are the heads followed by exportRow's cells for each hazardous line.
    const QList<QStringList> rows = QList<QStringList>{exportHeads(siteNames())} + exported(hazardousLog());
    QString error;
    const auto bytes = workbookReport(exportHeads(siteNames()), hazardousLog(), &error);
    ASSERT_TRUE(bytes.has_value()) << error.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(rltest::putBytes(path, *bytes));
    // Both sides are padded to the same count and width, because the sheet leaves out trailing
    // empty cells and the empty last row. Any cell that came back as a non-string would show up as
    // the marker and fail the comparison.
    EXPECT_EQ(padded(readBack(QStringLiteral("xlsx"), path), rows.size()), padded(rows, rows.size()));
}

TEST(MessageLogExport, AWorkbookShowsEveryTextAsItWas) {
    // A spreadsheet reads "_xHHHH_" as an escape (readreport.py decodes it as one).
    const struct {
        // cell is what is written; shown is what the reader must see. Literal "_xHHHH_" texts, NUL
        // and other control characters, and a surrogate pair all come back unchanged. U+FFFE,
        // U+FFFF and lone surrogates are dropped.
        QString cell, shown;
    } cases[] = {
        {QStringLiteral("_x0041_"), QStringLiteral("_x0041_")},
        {QStringLiteral("a_x00e9_b_X0041_c"), QStringLiteral("a_x00e9_b_X0041_c")},
        {QStringLiteral("_x005F_"), QStringLiteral("_x005F_")},
        {QStringLiteral("_x12_ _xGHIJ_ _x"), QStringLiteral("_x12_ _xGHIJ_ _x")},
        {QStringLiteral("before") + QChar(0) + QStringLiteral("after"),
         QStringLiteral("before") + QChar(0) + QStringLiteral("after")},
        {QStringLiteral("bell\u0007 and tab\t"), QStringLiteral("bell\u0007 and tab\t")},
        {QStringLiteral("u\ufffev\uffffw"), QStringLiteral("uvw")},
        {QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral("surrogate"),
         QStringLiteral("lone surrogate")},
        {QStringLiteral("pair \U0001F600"), QStringLiteral("pair \U0001F600")},
        // Escapes decided on the text as written: a control character after "_x0041" is escaped
        // apart from it, and a character dropped from the middle joins no escape.
        {QStringLiteral("_x0041\u000b"), QStringLiteral("_x0041\u000b")},
        {QStringLiteral("_x0041\r_"), QStringLiteral("_x0041\r_")},
        {QStringLiteral("_\uffffx0041_"), QStringLiteral("_x0041_")},
        {QStringLiteral("_") + QChar(0xDC00) + QStringLiteral("x0041_"), QStringLiteral("_x0041_")},
        {QStringLiteral("__x0041__x"), QStringLiteral("__x0041__x")},
    };
    // Each case is one single-cell row, so sheet row i is case i.
    QList<QStringList> rows;
    for (const auto& c : cases)
        rows << QStringList{c.cell};
    QString error;
    const auto bytes = platform::textWorkbook(rows, &error);
    ASSERT_TRUE(bytes.has_value()) << error.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(rltest::putBytes(path, *bytes));
    const QList<QStringList> sheet = readBack(QStringLiteral("xlsx"), path);
    // No row may go missing. An empty result from readBack would fail here before any indexing.
    ASSERT_EQ(sheet.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sheet[static_cast<qsizetype>(i)], QStringList{cases[i].shown}) << i;
}

TEST(MessageLogExport, AWorkbookCutsACellWhoseWrittenTextPassesWhatASheetHolds) {
    // A cell holds 32767 characters as written, escapes included: a text that grows past that when
    // escaped is cut there (never inside an escape), and the rest of the workbook is made.
    const QString escapes = QString(QStringLiteral("_x0041_")).repeated(4000);
    const struct {
        // cell is the input; shown is what the sheet must hold; cut is whether xlsxCellText
        // reports the cell as cut.
        QString cell;
        QString shown;
        bool cut;
    } cases[] = {
        {QString(32767, QLatin1Char('x')), QString(32767, QLatin1Char('x')), false},
        {QString(40000, QLatin1Char('x')), QString(32767, QLatin1Char('x')), true},
        {QString(32000, QChar(0)), QString(32767 / 7, QChar(0)), true},
        // A NUL is written as a 7-character escape: these limits fall inside one, which is left out whole.
        {QStringLiteral("a") + QString(32000, QChar(0)), QStringLiteral("a") + QString(32766 / 7, QChar(0)), true},
        {QStringLiteral("ab") + QString(32000, QChar(0)), QStringLiteral("ab") + QString(32765 / 7, QChar(0)), true},
        {escapes, escapes.left(32767 / 13 * 7 + 1), true},
        {QString(32766, QLatin1Char('x')) + QStringLiteral("\U0001F600y"),
         QString(32766, QLatin1Char('x')) + QStringLiteral("\U0001F600"), true},
    };
    QList<QStringList> rows;
    for (const auto& c : cases)
        rows << QStringList{QStringLiteral("before"), c.cell};
    QString error;
    platform::CutCells cut;
    const auto bytes = platform::textWorkbook(rows, &error, &cut);
    ASSERT_TRUE(bytes.has_value()) << error.toStdString();
    // Six cells are cut, every case but the first. The position reported is the first cut cell's,
    // zero-based: row 1 (the 40000 x's) and column 1.
    EXPECT_EQ(cut.count, 6);
    EXPECT_EQ(cut.row, 1);
    EXPECT_EQ(cut.column, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(rltest::putBytes(path, *bytes));
    const QList<QStringList> sheet = readBack(QStringLiteral("xlsx"), path);
    ASSERT_EQ(sheet.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        bool cellCut = false;
        // xlsxCellText tells for a single cell whether it would be cut, matching what textWorkbook
        // did to the same text.
        platform::xlsxCellText(cases[i].cell, &cellCut);
        EXPECT_EQ(cellCut, cases[i].cut);
        EXPECT_EQ(sheet[static_cast<qsizetype>(i)], (QStringList{QStringLiteral("before"), cases[i].shown}));
    }
}

namespace {

/// The browser over a log of the hazardous rows, with a fixed clock for the report names.
struct ExportFixture {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    // The fixed time gives the report name the suffix "20261212-131415" used in report().
    rltest::FakeClock clock{QDateTime(QDate(2026, 12, 12), QTime(13, 14, 15), Qt::UTC)};
    frmRunlineAdmin main;
    QStringList opened;

    ExportFixture() {
        SetDataFolders();
        OpenLogFile();
        // Site box captions supply the names in the exported heads. The log's own head line names
        // "Old" sites, so the heads in a report come from the captions rather than from the log.
        for (int slot = 0; slot < kSiteSlots; ++slot)
            main.setSiteBoxCaption(slot, siteNames()[slot]);
        // The log's first line is a head row. The button tests check that it is not exported as a
        // data row.
        QStringList lines{tabs(exportHeads(QStringList(42, QStringLiteral("Old"))))};
        for (const QStringList& row : hazardousRows())
            lines << tabs(row);
        // The log's writer keeps line breaks out of a row; the second row's break stands as a blank.
        lines[2].replace(QLatin1Char('\n'), QLatin1Char(' '));
        writeTextLines(messageLogPath(), lines);
        // Opening a document is only recorded and reported as successful, so no real program
        // starts.
        seams().openDocument = [this](const QString& target) {
            opened << target;
            return true;
        };
    }
    // Closes the log opened in the constructor before the temporary folders are removed.
    ~ExportFixture() { CloseLogFile(); }

    // Reports are written to the per-user data folder and named with the fixed time.
    QString report(const QString& extension) const {
        return QDir(PerUserDataFolder)
            .filePath(QStringLiteral("Runline Message Log File - 20261212-131415") + extension);
    }
};

} // namespace

TEST(MessageLogExport, HtmlButtonWritesTheReportAndOpensItInTheBrowser) {
    ExportFixture f;
    frmViewMessageLog browser;
    // Button 0 makes the HTML report.
    QTest::mouseClick(browser.butExport[0], Qt::LeftButton);
    const QString html = QString::fromUtf8(rltest::fileBytes(f.report(QStringLiteral(".html"))));
    ASSERT_FALSE(html.isEmpty());
    // With no style sheet installed, the report carries the built-in style.
    EXPECT_TRUE(html.contains(builtInReportStyle()));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Site 42</td>")));
    // The report holds five tr elements: the banner, the head and three data rows. The log's head
    // line is not among the data rows.
    EXPECT_EQ(html.count(QStringLiteral("<tr")), 1 + 1 + 3); // banner, head, three rows
    EXPECT_EQ(f.opened, QStringList{f.report(QStringLiteral(".html"))});
    // A successful HTML export shows no message box.
    EXPECT_TRUE(f.boxes.shown().isEmpty());
    // localFileUrl percent-encodes the space as %20 and the '#' as %23.
    EXPECT_EQ(localFileUrl(QStringLiteral("/tmp/a b/Report #1.html")),
              QStringLiteral("file:///tmp/a%20b/Report%20%231.html"));
}

TEST(MessageLogExport, CsvButtonWritesAFileThatReadsBackAndOffersToOpenIt) {
    ExportFixture f;
    frmViewMessageLog browser;
    // The scripted "Yes" answers the "open it now?" question, so the file is then opened.
    f.boxes.answer(MsgAnswer::Yes);
    QTest::mouseClick(browser.butExport[1], Qt::LeftButton);
    const QString path = f.report(QStringLiteral(".csv"));
    ASSERT_EQ(f.boxes.shown().size(), 1);
    EXPECT_EQ(f.boxes.shown()[0].text,
              QStringLiteral("Standard CSV file '") + path +
                  QStringLiteral("' has been created.\r\n\r\nWould you like to open it now?"));
    EXPECT_EQ(f.boxes.shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(f.boxes.shown()[0].icon, MsgIcon::Information);
    EXPECT_EQ(f.opened, QStringList{path});

    // The expected rows are the heads followed by the rows the browser loaded, as exportRow gives
    // them.
    QList<QStringList> expected = QList<QStringList>{exportHeads(siteNames())} + exported(browser.Entries);
    // An empty log row is an empty line, which a CSV reader takes as a row of no fields.
    expected.last().clear();
    EXPECT_EQ(readBack(QStringLiteral("csv"), path), expected);
    // And a cell with a line break, quotes and a comma survives the round trip.
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.csv"));
    const QList<QStringList> grid = exported(hazardousLog());
    // This CSV is made straight from hazardousLog, so the second row's line break is still in it,
    // unlike in the fixture's log.
    ASSERT_TRUE(rltest::putBytes(own, made([](const ReportSink& write) {
                                     csvReport(write, exportHeads(siteNames()), hazardousLog());
                                 })));
    QList<QStringList> ownExpected = QList<QStringList>{exportHeads(siteNames())} + grid;
    ownExpected.last().clear();
    EXPECT_EQ(readBack(QStringLiteral("csv"), own), ownExpected);
}

TEST(MessageLogExport, CsvNotOpenedWhenTheAdministratorSaysNo) {
    ExportFixture f;
    frmViewMessageLog browser;
    f.boxes.answer(MsgAnswer::No);
    // Clicking through butExport_Click with index 1 runs the same export as the second button.
    browser.butExport_Click(1);
    // Answering No still leaves the CSV file written; only the opening is skipped.
    EXPECT_TRUE(QFileInfo::exists(f.report(QStringLiteral(".csv"))));
    EXPECT_TRUE(f.opened.isEmpty());
}

TEST(MessageLogExport, WorkbookButtonWritesEveryRowAndColumnAndOpensIt) {
    ExportFixture f;
    frmViewMessageLog browser;
    QTest::mouseClick(browser.butExport[2], Qt::LeftButton);
    const QString path = f.report(QStringLiteral(".xlsx"));
    EXPECT_EQ(f.opened, QStringList{path});
    EXPECT_TRUE(f.boxes.shown().isEmpty());
    // Padded to four rows, one for the heads and three for the log rows, to compare with the
    // padded sheet.
    const QList<QStringList> expected =
        padded(QList<QStringList>{exportHeads(siteNames())} + exported(browser.Entries), 4);
    const QList<QStringList> sheet = readBack(QStringLiteral("xlsx"), path);
    // The sheet has three rows because the last log row is empty.
    ASSERT_EQ(sheet.size(), 3);                 // the last log row is empty
    EXPECT_EQ(sheet[0].size(), kExportColumns); // the Sites after the 28th column are there
    EXPECT_EQ(sheet[1].size(), kExportColumns);
    EXPECT_EQ(padded(sheet, expected.size()), expected);
    // The second log row has 7 fixed fields and 5 site flags, and the sheet keeps that length.
    EXPECT_EQ(sheet[2].size(), kFixedColumns + 5); // written when there were five Sites
    // The number with a leading zero comes back as the same text.
    EXPECT_EQ(sheet[2][1], QStringLiteral("0800123456"));
}

TEST(MessageLogExport, AReportThatNoProgramCanOpenSaysWhereItIsStored) {
    const struct {
        int index;
        QString extension;
        QString lead;
    } cases[] = {
        {0, QStringLiteral(".html"), QStringLiteral("No program could be found to show the HTML report.")},
        {1, QStringLiteral(".csv"), QStringLiteral("No program could be found to open the CSV file.")},
        {2, QStringLiteral(".xlsx"),
         QStringLiteral(
             "Sorry ... an issue was encountered trying to launch Microsoft Excel - is it definately "
             "installed?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension.toStdString());
        ExportFixture f;
        QStringList asked;
        // This seam reports failure, so every format takes its "no program" path.
        seams().openDocument = [&asked](const QString& target) {
            asked << target;
            return false;
        };
        // The HTML and workbook exports ask nothing first; only the CSV export asks before
        // opening.
        f.boxes.answer(MsgAnswer::Yes); // the CSV file's "open it now?"
        frmViewMessageLog browser;
        browser.butExport_Click(c.index);
        const QString path = f.report(c.extension);
        EXPECT_EQ(asked, QStringList{path});
        // The last box is checked, because for the CSV export the question comes before the
        // notice.
        ASSERT_FALSE(f.boxes.shown().isEmpty());
        // The notice gives the report's path with native separators.
        EXPECT_EQ(f.boxes.shown().last().text, c.lead +
                                                   QStringLiteral("\r\n\r\nThe report has been stored as '") +
                                                   QDir::toNativeSeparators(path) + QStringLiteral("'."));
        EXPECT_EQ(f.boxes.shown().last().icon, MsgIcon::Exclamation);
        // The report was still written in full before the open failed.
        EXPECT_TRUE(QFileInfo(path).size() > 0);
        // The export itself worked: its button stays.
        EXPECT_TRUE(browser.butExport[c.index]->isEnabled());
    }
}

TEST(MessageLogExport, AWorkbookCellCutToWhatASheetHoldsIsTraced) {
    ExportFixture f;
    QStringList row = hazardousRows()[0];
    // The message field becomes 4000 copies of "_x0041_". Escaped, that is 52000 characters, more
    // than a cell holds.
    row[6] = QString(QStringLiteral("_x0041_")).repeated(4000);
    // The log holds a head line, one full hazardous row and the long row.
    writeTextLines(messageLogPath(), {tabs(exportHeads(siteNames())), tabs(hazardousRows()[0]), tabs(row)});
    frmViewMessageLog browser;
    browser.butExport_Click(2);
    // A cut cell shows no message box. It is only noted in the trace log.
    EXPECT_TRUE(f.boxes.shown().isEmpty()) << f.boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.opened, QStringList{f.report(QStringLiteral(".xlsx"))});
    const QList<QStringList> sheet = readBack(QStringLiteral("xlsx"), f.report(QStringLiteral(".xlsx")));
    ASSERT_EQ(sheet.size(), 3);
    // The sheet's cell is a leading part of the original message.
    EXPECT_TRUE(row[6].startsWith(sheet[2].value(6)));
    // The trace gives one-based positions: row 3 is the long row after the heads and one data row,
    // and column 7 is the message.
    EXPECT_TRUE(QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)))
                    .contains(QStringLiteral(
                        "WARNING: 1 cell(s) of the workbook would have held more than the 32767 "
                        "characters a cell holds and were cut there, the first in row 3, column 7")));
}

TEST(MessageLogExport, AReportThatCannotBeWrittenIsReportedAsAnUnexpectedError) {
    for (const QString& extension :
         {QStringLiteral(".html"), QStringLiteral(".csv"), QStringLiteral(".xlsx")}) {
        SCOPED_TRACE(extension.toStdString());
        ExportFixture f;
        // A folder where the report should go makes writing the report fail.
        ASSERT_TRUE(QDir().mkpath(f.report(extension)));
        frmViewMessageLog browser;
        browser.butExport_Click(extension == QLatin1String(".html")  ? 0
                                : extension == QLatin1String(".csv") ? 1
                                                                     : 2);
        ASSERT_EQ(f.boxes.shown().size(), 1);
        // The error box gives an error number and a text in parentheses, and it names butExport at
        // the end.
        EXPECT_TRUE(f.boxes.shown()[0].text.startsWith(QStringLiteral("ERROR: Unexpected error # 75 (")));
        EXPECT_TRUE(f.boxes.shown()[0].text.endsWith(QStringLiteral(" in butExport")));
        EXPECT_EQ(f.boxes.shown()[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(f.opened.isEmpty());
        // After a failure the override cursor has been removed.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST(MessageLogExport, TheBrowserRepaintsWhileAReportIsMadeAndTakesNoClickMeanwhile) {
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        ExportFixture f;
        // A log long enough that making a report takes a while.
        QStringList lines{tabs(exportHeads(siteNames()))};
        for (int i = 0; i < 4000; ++i)
            lines << tabs(hazardousRows()[0]);
        writeTextLines(messageLogPath(), lines);
        // For the CSV export the question is answered No, so nothing is opened.
        f.boxes.answer(MsgAnswer::No);
        frmViewMessageLog browser;
        browser.show();
        int ticks = 0;
        QTimer ticker;
        // A zero-interval timer ticks each time events run. Its first tick clicks OK on the
        // browser.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (++ticks == 1)
                QTest::mouseClick(browser.ui->cmdOK, Qt::LeftButton);
        });
        ticker.start(0);
        browser.butExport_Click(index);
        ticker.stop();
        // At least one tick shows that events ran while butExport_Click was working.
        EXPECT_GT(ticks, 0);
        // The browser is still visible, so the OK click made during the export was not acted on.
        EXPECT_TRUE(browser.isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        const QString extension = index == 0 ? QStringLiteral(".html") : index == 1 ? QStringLiteral(".csv")
                                                                                      : QStringLiteral(".xlsx");
        EXPECT_TRUE(QFileInfo::exists(f.report(extension)));
    }
}

TEST(MessageLogExport, ASiteRefreshDueDuringAnExportWaitsForItAndItsQuestionIsAnsweredByAKey) {
    ExportFixture f;
    // One Site whose message file cannot be read: a folder stands where it should be.
    const QString site = QDir(f.folders.common()).filePath(QStringLiteral("site"));
    // A folder stands at the site's message file path, so reading that file fails.
    ASSERT_TRUE(QDir().mkpath(QDir(site).filePath(QStringLiteral("runlinemessage.rnl"))));
    Sites[0] =
        Site::fromFields({QStringLiteral("Site 1"), site, QStringLiteral("ACTIVE"), QStringLiteral("0"),
                          QString(), QString(), QString(), QStringLiteral("AC000000.def")});
    SiteCount = 0;
    // The expected question text is taken from the site before the refresh runs.
    const QString question = unreachableQuestionText(Sites[0]);
    f.main.SiteOutput[0] = QStringLiteral("EMPTY");
    f.main.show();
    // The refresh is due at the timer's next tick, and the tick comes as soon as events run.
    f.main.RefreshCountdown = 1;
    f.main.tmrUpdate->setInterval(1);
    f.main.tmrUpdate->setEnabled(true);
    // Escape answers the question: the Site is left alone for the session.
    rltest::KeyAnsweredBoxes boxes;
    frmViewMessageLog browser;

    browser.butExport_Click(0);

    // No question appeared during the export, so the refresh waited until the export had finished.
    EXPECT_TRUE(boxes.shown().isEmpty()) << "asked during the export";
    EXPECT_TRUE(QFileInfo::exists(f.report(QStringLiteral(".html"))));
    // The console's timer is still enabled after the export.
    EXPECT_TRUE(f.main.tmrUpdate->isEnabled());
    // Then the refresh runs, and its question can be answered.
    QElapsedTimer waited;
    waited.start();
    // Events are processed for up to 10 seconds until the refresh asks its question.
    while (boxes.shown().isEmpty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    f.main.tmrUpdate->setEnabled(false);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.texts()[0], question);
    EXPECT_TRUE(boxes.allAnsweredByKey());
    // The key gives Cancel, and the site's status becomes "IGNORED".
    EXPECT_EQ(boxes.shown()[0].answer, MsgAnswer::Cancel);
    EXPECT_EQ(Sites[0].Status, QStringLiteral("IGNORED"));
}

TEST(MessageLogExport, TheSiteRefreshStillRunsDuringBackToBackExports) {
    ExportFixture f;
    f.boxes.answer(MsgAnswer::No);
    frmViewMessageLog browser;
    // The console, its refresh due at its timer's next tick; the tick is longer than an export and
    // than the moment between two, as the real ten seconds are to a quick export.
    RecordingWindow console;
    console.RefreshCountdown = 1;
    console.tmrUpdate->setInterval(200);
    console.tmrUpdate->setEnabled(true);
    int exports = 0;
    QElapsedTimer exporting;
    exporting.start();
    // Exports run one after another, with events processed between them, until the console records
    // a poll or 5 seconds pass.
    while (console.polls.isEmpty() && exporting.elapsed() < 5000) {
        browser.butExport_Click(1);
        ++exports;
        // The administrator's next click.
        QCoreApplication::processEvents();
    }
    console.tmrUpdate->setEnabled(false);
    // Exactly one poll is recorded, so the refresh ran once between the exports.
    EXPECT_EQ(console.polls, (QList<QPair<int, int>>{{0, 41}})) << exports << " exports";
    // After the refresh the countdown is set above 1 again.
    EXPECT_GT(console.RefreshCountdown, 1);
}
