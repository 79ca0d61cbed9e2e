/*
 * Reads the message log off the window's thread and lets the administrator step through its rows
 * with a scroll bar. Each row shows its detail fields and a grid of 42 Site marks, coloured by
 * whether the message went to that Site. Form_Load reads the entries, sets the scroll range,
 * builds the Site grid, and then has RefreshFields fill every label for CurrentIndex;
 * scrollMessage_Change moves CurrentIndex and refreshes. The export buttons store an HTML, CSV or
 * workbook report of all entries in the per-user folder off the window's thread, then open it with
 * the desktop's program. CurrentIndex has meaning only while Entries is not empty.
 */
#include "admin/support/frmViewMessageLog.h"

#include "ui_frmViewMessageLog.h"

#include "admin/console/composerlogic.h"
#include "admin/data/messagelog.h"
#include "admin/support/consolelink.h"
#include "admin/support/messagelogexport.h"
#include "common/blockingjobs.h"
#include "common/colour.h"
#include "common/environment.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/shellproc.h"
#include "common/textfile.h"
#include "common/timeutil.h"
#include "common/tooltip.h"
#include "common/tracelog.h"
#include "common/twips.h"
#include "common/userinputhold.h"
#include "platform/spreadsheet.h"

#include <QDir>
#include <QFontMetrics>
#include <QStyle>

#include <optional>

namespace rl {
namespace {

// The number of Site slots in the grid, and of Site columns read after kFixedColumns in each row;
// buildSiteLabels lays them out as six columns of seven.
constexpr int kSites = 42;

// A row may hold a message of any length (a log edited by hand, a row of another program): the label
// lays out only a part of it, or a megabyte of text would hold the window for a second.
constexpr qsizetype kShownMessageCharacters = 4096;

// Text of up to 4096 units passes unchanged; longer text is cut by leftWholeCharacters and
// followed by the count of the whole text, e.g. a 10000-character message shows its start and then
// " ... (10000 characters in all)".
QString shownMessageText(const QString& text) {
    if (text.size() <= kShownMessageCharacters)
        return text;
    return leftWholeCharacters(text, kShownMessageCharacters) + QStringLiteral(" ... (") +
           QString::number(characterCount(text)) + QStringLiteral(" characters in all)");
}
// The Site marks stand in six columns of seven, 1490 twips apart, rows 240 twips apart.
constexpr double kSiteColumnTwips = 1490;
// These twip sizes become pixels through pixelsFromTwipsX/Y for this window, and they are only
// minimums: buildSiteLabels widens the pitch when names or fonts need more room. kSiteTopTwips is
// the top of the grid's first row.
constexpr double kSiteRowTwips = 240;
constexpr double kSiteTopTwips = 4455;
constexpr double kNameOffsetLeftTwips = 180;
constexpr double kNameOffsetTopTwips = 30;
constexpr double kGapTwips = 60;

// Colours of the marks and names, as colour references.
constexpr qint64 kGreen = 0xC000;
// A failed send keeps kBlack for its mark; kGrey marks both the mark and the name of a Site the
// row has no value for.
constexpr qint64 kRed = 0xFF;
constexpr qint64 kGrey = 0x808080;
constexpr qint64 kBlack = 0x0;

// Changes WindowText on a copy of the label's palette, so only this label's text colour changes.
void setTextColour(QLabel* label, qint64 colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colorFromColorRef(colour));
    label->setPalette(palette);
}

// Non-numeric text is shown as it stands. 0 gives "(No timeout)", "1" gives "1 minute" and "30"
// gives "30 minutes"; the field's own text is shown, not Val's number.
QString validityText(const QString& field) {
    if (!IsNumeric(field))
        return field;
    const double minutes = Val(field);
    if (minutes == 0)
        return QStringLiteral("(No timeout)");
    return field + QStringLiteral(" minute") + (minutes > 1 ? QStringLiteral("s") : QString());
}

void reportExportFailure(const RunlineError& e) {
    const QString text = unexpectedErrorText(e, QStringLiteral("butExport"));
    WriteTrace(text);
    showMessageBox({text, AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
}

// The name comes from reportFileName for the current local time and the given extension, so each
// export type has its own file in the per-user data folder.
QString reportPath(const QString& extension) {
    return QDir(PerUserDataFolder).filePath(reportFileName(localNow(), extension));
}

/// A stored report that no program on the desktop could open: where it is.
void sayWhereTheReportIs(const QString& lead, const QString& path) {
    showMessageBox({lead + QStringLiteral("\r\n\r\nThe report has been stored as '") +
                        QDir::toNativeSeparators(path) + QStringLiteral("'."),
                    AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
}

} // namespace

frmViewMessageLog::frmViewMessageLog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmViewMessageLog>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmViewMessageLog"));
    // Gathers the designer's numbered widgets into arrays whose index matches the "(i)" in the
    // object names set below. Only slot 0 of the Site grid comes from the designer;
    // buildSiteLabels makes the other 41.
    labDetail = {ui->labDetail_0, ui->labDetail_1, ui->labDetail_2, ui->labDetail_3,
                 ui->labDetail_4, ui->labDetail_5, ui->labDetail_6};
    labMisc = {ui->labMisc_0, ui->labMisc_1, ui->labMisc_2, ui->labMisc_3,
               ui->labMisc_4, ui->labMisc_5, ui->labMisc_6, ui->labMisc_7};
    butExport = {ui->butExport_0, ui->butExport_1, ui->butExport_2};
    labState[0] = ui->labState_0;
    labRegion[0] = ui->labRegion_0;
    for (int i = 0; i < 7; ++i)
        labDetail[i]->setObjectName(QStringLiteral("labDetail(%1)").arg(i));
    for (int i = 0; i < 8; ++i) {
        labMisc[i]->setObjectName(QStringLiteral("labMisc(%1)").arg(i));
        labMisc[i]->adjustSize();
    }
    for (int i = 0; i < 3; ++i) {
        butExport[i]->setObjectName(QStringLiteral("butExport(%1)").arg(i));
        // In a QDialog an auto-default button becomes the default when it has focus; turning this
        // off keeps Enter from starting an export.
        butExport[i]->setAutoDefault(false);
        // i is captured by value, so each button passes its own index to butExport_Click.
        connect(butExport[i], &QPushButton::clicked, this, [this, i] { butExport_Click(i); });
    }
    labState[0]->setObjectName(QStringLiteral("labState(0)"));
    labRegion[0]->setObjectName(QStringLiteral("labRegion(0)"));
    ui->butToFreeText->setAutoDefault(false);

    connect(ui->scrollMessage, &QScrollBar::valueChanged, this, &frmViewMessageLog::scrollMessage_Change);
    connect(ui->butToFreeText, &QPushButton::clicked, this, &frmViewMessageLog::butToFreeText_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmViewMessageLog::cmdOK_Click);

    ShowToolTipOnMouseMove(
        this, butExport[0], QStringLiteral("Export to HTML"),
        QStringLiteral("Export the Message Log to a HTML report and display in your default browser"));
    ShowToolTipOnMouseMove(
        this, butExport[1], QStringLiteral("Export to CSV"),
        QStringLiteral("Export the Message Log to a CSV file, suitable for import into other software"));
    ShowToolTipOnMouseMove(this, butExport[2], QStringLiteral("Export to Excel"),
                           QStringLiteral("Export the Message Log direct to Excel"));
    ShowToolTipOnMouseMove(
        this, ui->butToFreeText, QStringLiteral("Send to Free-Text"),
        QStringLiteral("Send this message to the Free-Text Message box on the main Administrator "
                       "dialogue"));
    ShowToolTipOnMouseMove(this, ui->cmdOK, QStringLiteral("Close"),
                           QStringLiteral("Return to the main interface"));

    // These stay disabled unless Form_Load finds at least one entry.
    ui->scrollMessage->setEnabled(false);
    ui->butToFreeText->setEnabled(false);
    for (QPushButton* button : butExport)
        button->setEnabled(false);
    Form_Load();
}

frmViewMessageLog::~frmViewMessageLog() = default;

void frmViewMessageLog::Form_Load() {
    try {
        // On an abandoned wait or a read error, Entries is left empty and the window still opens,
        // showing "No Message logs recorded".
        Entries = waitOffThreadHeld([path = messageLogPath()] { return ReadMessageLog(path); });
    } catch (const WaitAbandoned&) {
        // The program is ending: nothing to show.
        Entries.clear();
    } catch (const RunlineError& e) {
        Entries.clear();
        const QString text = QStringLiteral("WARNING: The Runline message log '") + messageLogPath() +
                             QStringLiteral("' could not be read (") + e.description() + QLatin1Char(')');
        WriteTrace(text);
        showMessageBox({text, AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
    }
    if (!Entries.isEmpty()) {
        CurrentIndex = 0;
        {
            // Without the blocker, a range or value change could emit valueChanged and reach
            // RefreshFields before buildSiteLabels has made the Site labels it colours.
            const QSignalBlocker quiet(ui->scrollMessage);
            // The range runs from 0 to size-1, so the scroll value is the entry index itself.
            ui->scrollMessage->setRange(0, static_cast<int>(Entries.size() - 1));
            ui->scrollMessage->setValue(0);
        }
        ui->scrollMessage->setEnabled(true);
        for (QPushButton* button : butExport)
            button->setEnabled(true);
        ui->butToFreeText->setEnabled(true);
    }
    // The grid must exist before RefreshFields, which sets the text and colour of all 42 mark and
    // name labels.
    buildSiteLabels();
    RefreshFields();
}

void frmViewMessageLog::buildSiteLabels() {
    // The grid keeps its pitch in twips as long as the names fit; wider names (or a larger font)
    // widen the columns, a taller font the rows, and the window grows to hold the grid.
    QStringList names;
    for (int i = 0; i < kSites; ++i)
        names << ConsoleSiteName(i);
    const QFontMetrics nameMetrics(labRegion[0]->font());
    const QFontMetrics markMetrics(labState[0]->font());
    int nameWidth = labRegion[0]->width();
    for (const QString& name : names)
        nameWidth = qMax(nameWidth, nameMetrics.horizontalAdvance(name) + 2);
    const int nameHeight = qMax(labRegion[0]->height(), nameMetrics.height());
    const int markHeight = qMax(labState[0]->height(), markMetrics.height());
    const int nameLeft = pixelsFromTwipsX(kNameOffsetLeftTwips, *this);
    const int nameTop = pixelsFromTwipsY(kNameOffsetTopTwips, *this);
    const int gap = pixelsFromTwipsX(kGapTwips, *this);
    // A worked case: if 1490 twips comes to 99 pixels but nameLeft 12 + nameWidth 120 + gap 4 is
    // 136, then every column is 136 pixels apart.
    const int columnPitch = qMax(pixelsFromTwipsX(kSiteColumnTwips, *this), nameLeft + nameWidth + gap);
    const int rowPitch = qMax(pixelsFromTwipsY(kSiteRowTwips, *this), qMax(markHeight, nameTop + nameHeight));
    const int baseLeft = labState[0]->x();
    const int baseTop = pixelsFromTwipsY(kSiteTopTwips, *this);

    for (int i = 0; i < kSites; ++i) {
        if (i > 0) {
            // Each new label is a child of Frame1, which owns it, and copies slot 0's font. The
            // name is set to plain text so a Site name is never read as markup.
            auto* state = new QLabel(ui->Frame1);
            state->setObjectName(QStringLiteral("labState(%1)").arg(i));
            state->setFont(labState[0]->font());
            labState[i] = state;
            auto* region = new QLabel(ui->Frame1);
            region->setObjectName(QStringLiteral("labRegion(%1)").arg(i));
            region->setTextFormat(Qt::PlainText);
            region->setFont(labRegion[0]->font());
            labRegion[i] = region;
        }
        // Slots fill a column before moving right: slot 10 lands in column 1 (10 / 7) and row 3
        // (10 % 7).
        const int left = baseLeft + (i / 7) * columnPitch;
        const int top = baseTop + (i % 7) * rowPitch;
        labState[i]->setGeometry(left, top, labState[0]->width(), markHeight);
        labRegion[i]->setGeometry(left + nameLeft, top + nameTop, nameWidth, nameHeight);
        labRegion[i]->setText(names[i]);
        labState[i]->show();
        labRegion[i]->show();
    }

    // Room for the grid: what lies right of it and below it moves, the frame and the window grow.
    const int gridRight = labRegion[kSites - 1]->geometry().right() + gap;
    // Slot 41 sits in the rightmost column, so its right edge plus a gap is the grid's width;
    // wider is how far that overruns the frame.
    const int wider = qMax(0, gridRight - (ui->Frame1->width() - gap));
    // Slot 6 is the bottom of the first column, the lowest row; taller is how far it reaches past
    // the message-number label below the grid.
    const int gridBottom = labRegion[6]->geometry().bottom() + 2;
    const int taller = qMax(0, gridBottom - ui->labMessageNumber->y());
    // When the grid fits, nothing moves and the window keeps the designer's size.
    if (wider == 0 && taller == 0)
        return;
    ui->labMessageNumber->move(ui->labMessageNumber->x(), ui->labMessageNumber->y() + taller);
    ui->scrollMessage->move(ui->scrollMessage->x() + wider, ui->scrollMessage->y());
    for (QPushButton* button : butExport)
        button->move(button->x(), button->y() + taller);
    ui->cmdOK->move(ui->cmdOK->x() + wider, ui->cmdOK->y() + taller);
    ui->Frame1->resize(ui->Frame1->width() + wider, ui->Frame1->height() + taller);
    resize(width() + wider, height() + taller);
}

// Keeps the widget's y and sets its x to the neighbour's right edge plus a 60-twip gap. It is used
// after adjustSize changes label widths.
void frmViewMessageLog::placeRightOf(QWidget* widget, const QWidget* leftNeighbour) {
    widget->move(leftNeighbour->x() + leftNeighbour->width() + pixelsFromTwipsX(kGapTwips, *this),
                 widget->y());
}

void frmViewMessageLog::RefreshFields() {
    if (Entries.isEmpty()) {
        ui->labMessageNumber->setText(QStringLiteral("No Message logs recorded"));
        return;
    }
    // CurrentIndex is in range here: Form_Load sets it to 0, and the scroll bar's range matches
    // Entries.
    const QStringList fields = messageLogFields(Entries[CurrentIndex]);
    // A short row (an empty line, a row from before a Site was added) reads as empty fields.
    const auto field = [&fields](int i) { return fields.value(i); };
    for (int i = 0; i < 4; ++i) {
        labDetail[i]->setText(field(i));
        labDetail[i]->adjustSize();
    }
    // The order matters, since each placement reads the width or place of the label before it:
    // labMisc[2] follows labDetail[1], labDetail[2] follows labMisc[2], and the type icon follows
    // labDetail[3].
    placeRightOf(labMisc[2], labDetail[1]);
    placeRightOf(labDetail[2], labMisc[2]);
    placeRightOf(ui->imgType, labDetail[3]);

    const QString type = field(3);
    // Only "Info", "Warning" and "Critical" pick an icon. Any other type, including the empty one
    // of a short row, hides the icon, shows "n/a" in fields 4 to 6 and disables sending to the
    // free text.
    const int typeIndex = type == QLatin1String("Info")       ? 0
                          : type == QLatin1String("Warning")  ? 1
                          : type == QLatin1String("Critical") ? 2
                                                              : -1;
    if (typeIndex >= 0) {
        const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation,
                                                QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
        ui->imgType->setPixmap(style()->standardIcon(icons[typeIndex]).pixmap(ui->imgType->size()));
        ui->imgType->setVisible(true);
        labDetail[4]->setText(field(4));
        labDetail[5]->setText(validityText(field(5)));
        labDetail[6]->setText(shownMessageText(field(6)));
        ui->butToFreeText->setEnabled(true);
    } else {
        ui->imgType->setVisible(false);
        for (int i = 4; i <= 6; ++i)
            labDetail[i]->setText(QStringLiteral("n/a"));
        ui->butToFreeText->setEnabled(false);
    }
    labDetail[4]->adjustSize();
    labDetail[5]->adjustSize();

    int sent = 0;
    int failed = 0;
    for (int slot = 0; slot < kSites; ++slot) {
        // Site slot n reads field kFixedColumns + n; a missing column reads as "n/a".
        const int i = kFixedColumns + slot;
        const QString cell = i < fields.size() ? fields[i] : QStringLiteral("n/a");
        qint64 markColour = kBlack;
        qint64 nameColour = kBlack;
        if (cell == QLatin1String("Yes")) {
            labState[slot]->setText(kMarkSent);
            markColour = kGreen;
            ++sent;
        } else if (cell == QLatin1String("No")) {
            labState[slot]->setText(kMarkNotSent);
            markColour = kRed;
        } else if (cell == QLatin1String("n/a")) {
            labState[slot]->setText(kMarkNotSent);
            markColour = kGrey;
            nameColour = kGrey;
        } else {
            labState[slot]->setText(kMarkFailed);
            ++sent;
            ++failed;
        }
        setTextColour(labState[slot], markColour);
        setTextColour(labRegion[slot], nameColour);
    }
    QString counts = QStringLiteral("Message log number ") + QString::number(CurrentIndex + 1) +
                     QStringLiteral(" of ") + QString::number(Entries.size()) + QStringLiteral(", sent to") +
                     Str(sent) + QStringLiteral(" Site") + (sent > 1 ? QStringLiteral("s") : QString());
    if (failed > 0)
        counts += QStringLiteral(" (") + QString::number(failed) + QStringLiteral(" failed)");
    ui->labMessageNumber->setText(counts);
}

void frmViewMessageLog::scrollMessage_Change() {
    // The scroll value is the entry index itself, since the range was set from 0 to size-1.
    CurrentIndex = ui->scrollMessage->value();
    RefreshFields();
}

void frmViewMessageLog::butToFreeText_Click() {
    QString text = QStringLiteral("The current message has been sent to the Free-text Message box on the main "
                                  "Administrator dialogue");
    // The message as logged, not the part the label shows; only as much as the free text holds
    // goes to it (a megabyte laid out there would hold the window), and the administrator hears
    // that the rest stays behind, since a send puts no more on the Sites.
    if (CurrentIndex >= 0 && CurrentIndex < Entries.size()) {
        // Field 6 is read from the stored row again, so the label's shortened text never goes to
        // the free text.
        const QString logged = messageLogFields(Entries[CurrentIndex]).value(6);
        const QString kept = leftWholeCharacters(logged, kMaxFreeTextLength);
        ConsoleSetFreeText(kept);
        if (kept.size() < logged.size())
            text += QStringLiteral("\r\n\r\nIt was shortened: the logged message has ") +
                    QString::number(characterCount(logged)) +
                    QStringLiteral(" characters, and the Free-text Message box holds only its first ") +
                    QString::number(characterCount(kept)) + QStringLiteral(", which are all a send puts on the Sites");
    }
    showMessageBox({text, AppTitle, MsgIcon::Information, MsgButtons::Ok});
}

void frmViewMessageLog::butExport_Click(int index) {
    if (Entries.isEmpty())
        return;
    QStringList siteNames;
    // The report heads use the names in the grid's labels, which buildSiteLabels took from
    // ConsoleSiteName.
    for (const QLabel* region : labRegion)
        siteNames << region->text();
    const QStringList heads = exportHeads(siteNames);
    try {
        // Index 0 is HTML, 1 is CSV and 2 is the workbook, matching the tooltips the constructor
        // gave the buttons.
        switch (index) {
        case 0:
            exportHtml(heads);
            break;
        case 1:
            exportCsv(heads);
            break;
        case 2:
            exportWorkbook(heads);
            break;
        default:
            break;
        }
    } catch (const RunlineError& e) {
        // Read, write and workbook failures all arrive here as RunlineError and are traced and
        // shown; an abandoned wait shows nothing.
        reportExportFailure(e);
    } catch (const WaitAbandoned&) {
        // The program is ending: no report.
    }
}

void frmViewMessageLog::exportHtml(const QStringList& heads) {
    const QString style = reportStyle();
    const QString path = reportPath(QStringLiteral(".html"));
    const QString generatedOn = defaultDateTimeText(localNow());
    const QString userName = Environ(QStringLiteral("Username"));
    // The worker gets its own copies of the rows and texts, so it touches none of the window's
    // members while the window waits.
    waitOffThreadHeld([heads, rows = Entries, style, generatedOn, userName, path] {
        storeReport(path, [&](const ReportSink& write) {
            htmlReport(write, heads, rows, style, generatedOn, userName);
        });
    });
    // The report stays stored even when nothing can show it; the administrator is then told its
    // path.
    if (!ShellOpen(localFileUrl(path)))
        sayWhereTheReportIs(QStringLiteral("No program could be found to show the HTML report."), path);
}

void frmViewMessageLog::exportCsv(const QStringList& heads) {
    const QString path = reportPath(QStringLiteral(".csv"));
    waitOffThreadHeld([heads, rows = Entries, path] {
        storeReport(path, [&](const ReportSink& write) { csvReport(write, heads, rows); });
    });
    // Unlike the other exports, the CSV file is opened only if the administrator answers Yes.
    const MsgAnswer answer =
        showMessageBox({QStringLiteral("Standard CSV file '") + path +
                            QStringLiteral("' has been created.\r\n\r\nWould you like to open it now?"),
                        AppTitle, MsgIcon::Information, MsgButtons::YesNo});
    if (answer == MsgAnswer::Yes && !ShellOpen(path))
        sayWhereTheReportIs(QStringLiteral("No program could be found to open the CSV file."), path);
}

void frmViewMessageLog::exportWorkbook(const QStringList& heads) {
    const QString path = reportPath(QStringLiteral(".xlsx"));
    const platform::CutCells cut = waitOffThreadHeld([heads, rows = Entries, path] {
        QString reason;
        platform::CutCells cutCells;
        // A workbook that cannot be built gives no bytes and a reason; it is thrown as
        // ErrDeviceIO, so butExport_Click reports it and no file is written.
        const std::optional<QByteArray> bytes = workbookReport(heads, rows, &reason, &cutCells);
        if (!bytes)
            throw RunlineError(ErrDeviceIO, reason);
        writeFileBytes(path, *bytes);
        return cutCells;
    });
    // Cells that workbookReport had to cut are only traced, not shown, and only when cutCellsTrace
    // gives some text.
    if (const QString trace = cutCellsTrace(cut); !trace.isEmpty())
        WriteTrace(trace);
    // The workbook is opened by the desktop's program for it. Without one it is still there, and the
    // button stays for another export.
    if (!ShellOpen(path))
        sayWhereTheReportIs(
            QStringLiteral("Sorry ... an issue was encountered trying to launch Microsoft Excel - is "
                           "it definately installed?"),
            path);
}

// Closes the dialogue the same way as the window's own close.
void frmViewMessageLog::cmdOK_Click() {
    close();
}

} // namespace rl
