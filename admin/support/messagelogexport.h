#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {
struct CutCells;
}

// The message log's reports: the HTML page, the CSV file and the workbook, built from every row of
// the log under 49 column heads (the seven fields and one per Site slot). Each report is made a row
// at a time from the log's rows, so a large log is never held a second time as a grid of cells.

namespace rl {

inline constexpr int kExportColumns = 49;
inline constexpr int kFixedColumns = 7;

/// "Date", "User", "Computer", "Type", "Alert?", "Validity", "Message" and the 42 Site names as
/// the console shows them now (siteNames is padded with empty names or cut to 42).
QStringList exportHeads(const QStringList& siteNames);

/// One row of the log as the reports show it: its own fields, split at TAB (a row written while
/// fewer Sites existed is shorter than the heads, a longer one keeps all of its fields), the
/// validity as "(No timeout)" for 0 and "<n> minute(s)" for a number; every other cell as it stands.
QStringList exportRow(const QString& logRow);

/// "Runline Message Log File - yyyymmdd-hhmmss" + extension (".html", ".csv", ".xlsx").
QString reportFileName(const QDateTime& localTime, const QString& extension);

/// The style sheet the HTML report inlines when the all-users folder has none.
QString builtInReportStyle();

/// A style sheet larger than this is no style sheet: the built-in one stands in.
inline constexpr qint64 kMaxReportStyleBytes = 256 * 1024;

/// The style sheet "styles/default.style" of the all-users folder. When it is missing the built-in
/// one is put there first; when it cannot be read or put there, or is larger than
/// kMaxReportStyleBytes, the built-in one is used. The folder is every user's: a link in the style
/// sheet's place is not followed, and a "styles" that is no real folder (a link to another one, a
/// file) is neither read nor written.
QString reportStyle();

/// Where a report's bytes go as it is made, a row at a time.
using ReportSink = std::function<void(const QByteArray& bytes)>;

/// Stores the report that make writes into its sink at path, whole or not at all, a piece of rows at
/// a time: the report is never held whole. Throws RunlineError.
void storeReport(const QString& path, const std::function<void(const ReportSink& write)>& make);

/// The HTML report, lines ending in CR LF. Every text is written with its markup characters as
/// character references, so a message holding markup is shown, never run.
void htmlReport(const ReportSink& write, const QStringList& heads, const QStringList& logRows,
                const QString& style, const QString& generatedOn, const QString& userName);

/// One CSV field by RFC 4180: quoted when it holds a comma, a double quote or a line break, with
/// its quotes doubled.
QString csvField(const QString& cell);

/// The CSV file: the heads, then one line per row, lines ending in CR LF.
void csvReport(const ReportSink& write, const QStringList& heads, const QStringList& logRows);

/// The workbook: the heads, then one row per log row, every cell text. Nothing, with the reason in
/// error, when it could not be made. Cells longer than a sheet holds are cut (see
/// platform::textWorkbook); cutCells tells how many and the first of them.
std::optional<QByteArray> workbookReport(const QStringList& heads, const QStringList& logRows, QString* error,
                                         platform::CutCells* cutCells = nullptr);

/// The trace line that says the workbook's cells were cut, or "" when none was.
QString cutCellsTrace(const platform::CutCells& cut);

/// The address by which the desktop opens a local file.
QString localFileUrl(const QString& path);

} // namespace rl
