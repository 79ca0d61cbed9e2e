/*
 * Runs the main window's current-output pane. A read-back pass reads the state of each Site slot,
 * stores it in the window's per-slot arrays and status shapes, and redraws the rows in view, while
 * a timer tick scrolls live messages across their rows. PopulateCurrentOutput keeps passes from
 * nesting: a request made while a pass is running is merged into queued_ and run afterwards. This
 * can happen because the pass's waits and message boxes let events through. runPass first starts
 * every web fetch on a BlockingJobs pool, then walks the slots in order through readSlot and
 * applyReadBack. The window's FirstShownSite and LastShownSite decide which slots have a row.
 */
#include "admin/console/currentoutput.h"

#include "ui_frmRunlineAdmin.h"

#include "admin/console/frmOutputMenu.h"
#include "admin/console/frmRunlineAdmin.h"
#include "admin/console/frmStart.h"
#include "admin/data/message.h"
#include "admin/console/picturebox.h"
#include "admin/console/statusshape.h"
#include "admin/console/statustext.h"
#include "common/blockingjobs.h"
#include "common/userinputhold.h"
#include "common/eventhook.h"
#include "common/formtimer.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/tooltip.h"
#include "common/tracelog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <memory>

namespace rl {
namespace {

// The procedure name shown in unexpected-error messages from readSlot.
const QString kProcedure = QStringLiteral("PopulateCurrentOutput");

QColor labelTextColour(const QLabel& label) {
    return label.palette().color(QPalette::WindowText);
}

// Sets the text and background roles together. The scroll tick reads the text role back through
// labelTextColour, so the colour set here is the one UpdateCurrentOutput draws with.
void setLabelColours(QLabel& label, const QColor& text, const QColor& back) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, back);
    label.setPalette(palette);
}

} // namespace

// The window is the QObject parent, so Qt deletes the pane together with the window, and w_ stays
// valid as long as the pane exists.
CurrentOutputPane::CurrentOutputPane(frmRunlineAdmin& window) : QObject(&window), w_(window) {
    Ui::frmRunlineAdmin& ui = *w_.ui;
    connect(ui.butUp, &QToolButton::clicked, this, &CurrentOutputPane::butUp_Click);
    connect(ui.butDown, &QToolButton::clicked, this, &CurrentOutputPane::butDown_Click);
    connect(ui.butFirst, &QToolButton::clicked, this, &CurrentOutputPane::butFirst_Click);
    connect(ui.butLast, &QToolButton::clicked, this, &CurrentOutputPane::butLast_Click);

    const struct {
        QWidget* button;
        const char* title;
        const char* text;
    } buttons[] = {
        {ui.butUp, "Earlier Site status button", "Click to browse the status of earlier Sites"},
        {ui.butDown, "Later Site status button", "Click to browse the status of later Sites"},
        {ui.butFirst, "Go to first Site button", "Click to jump to the first Site"},
        {ui.butLast, "Go to last Site button", "Click to jump to the last Site"},
    };
    for (const auto& b : buttons)
        ShowToolTipOnMouseMove(&w_, b.button, QString::fromLatin1(b.title), QString::fromLatin1(b.text));

    // Mouse tracking is turned on so that Qt sends MouseMove even when no button is held. Each
    // hook in this constructor returns false for every event.
    const auto onMouseMove = [](QWidget* widget, std::function<void()> handler) {
        widget->setMouseTracking(true);
        EventHook::install(widget, [handler = std::move(handler)](QEvent* event) {
            if (event->type() == QEvent::MouseMove)
                handler();
            return false;
        });
    };
    // A move over a row or a browse button that the control leaves unhandled reaches the frame
    // too; the frame's tip is for the frame itself.
    QGroupBox* frame = ui.frameCurrentOutput;
    frame->setMouseTracking(true);
    EventHook::install(frame, [this, frame](QEvent* event) {
        if (event->type() != QEvent::MouseMove)
            return false;
        // Finds the child under the pointer, using the event position in the frame's own
        // coordinates.
        const QWidget* under = frame->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        const Ui::frmRunlineAdmin& controls = *w_.ui;
        // The browse buttons and the row pictures show their own tips. The frame's tip appears
        // everywhere else in the frame, including when no child is under the pointer.
        const bool ownTip = under && (under == controls.butUp || under == controls.butDown ||
                                      under == controls.butFirst || under == controls.butLast ||
                                      std::find(w_.picCurrentOutput.begin(), w_.picCurrentOutput.end(),
                                                under) != w_.picCurrentOutput.end());
        if (!ownTip)
            frameCurrentOutput_MouseMove();
        return false;
    });
    // One Site box per slot. Each lambda takes its own copy of i.
    for (int i = 0; i < kSiteSlots; ++i)
        onMouseMove(w_.chkRegions[static_cast<size_t>(i)], [this, i] { chkRegions_MouseMove(i); });
    for (int row = 0; row < kOutputRows; ++row) {
        PictureBox* picture = w_.picCurrentOutput[static_cast<size_t>(row)];
        picture->setMouseTracking(true);
        // A move over a row shows that row's tip; a press passes the button and the screen
        // position to the row's menu handler.
        EventHook::install(picture, [this, row](QEvent* event) {
            if (event->type() == QEvent::MouseMove) {
                picCurrentOutput_MouseMove(row);
            } else if (event->type() == QEvent::MouseButtonPress) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                picCurrentOutput_MouseDown(row, mouse->button(), mouse->globalPosition().toPoint());
            }
            return false;
        });
    }
}

// The window palette's button colour, used as the neutral fill for rows and shapes.
QColor CurrentOutputPane::buttonFace() const {
    return w_.palette().color(QPalette::Button);
}

// For example, with Sites 5 to 8 in view, slot 7 gives row 2 and slot 9 gives nothing. The second
// check also rejects a range wider than kOutputRows.
std::optional<int> CurrentOutputPane::rowOf(int slot) const {
    if (slot < w_.FirstShownSite || slot > w_.LastShownSite)
        return std::nullopt;
    const int row = slot - w_.FirstShownSite;
    if (row < 0 || row >= kOutputRows)
        return std::nullopt;
    return row;
}

// Only the outermost call runs passes; a call made during a pass returns at once without drawing
// anything. For example, requests (3,6) and then (0,2) made during a pass become one queued pass
// (0,6). The loop keeps going until nothing new has been queued during the last pass, or the
// program is ending.
void CurrentOutputPane::PopulateCurrentOutput(int first, int last) {
    if (running_) {
        // Joined into one later pass that covers every slot asked for.
        queued_ = queued_ ? std::make_pair(std::min(queued_->first, first), std::max(queued_->second, last))
                          : std::make_pair(first, last);
        return;
    }
    runPass(first, last);
    while (queued_ && !w_.TerminateStarted) {
        const auto [nextFirst, nextLast] = *queued_;
        queued_.reset();
        runPass(nextFirst, nextLast);
    }
}

void CurrentOutputPane::runPass(int first, int last) {
    running_ = true;
    // The refresh countdown stands while the pass runs (its timer runs on, so its tick is not
    // moved); each wait of the pass is held, and its questions come between the waits.
    const MessageBoxOpen standing;
    // Clamps the range to the slot array: (-1, 1000) becomes (0, kSiteSlots-1).
    const int from = std::max(first, 0);
    const int to = std::min(last, kSiteSlots - 1);

    // Every web Site of the pass is asked at once, a few at a time, off the window's thread; the
    // answers are then taken Site by Site in slot order, so the pane, the shapes and any question
    // come in the same order as if each Site were asked in its turn.
    BlockingJobs fetches(kParallelFetches);
    // Read once for the whole pass and copied into each fetch job.
    const InternetContext context = consoleInternetContext();
    std::map<int, Prefetch> prefetched;
    for (int slot = from; slot <= to; ++slot) {
        const Site& site = Sites[static_cast<size_t>(slot)];
        const QString url = SiteMessageReader(site, slot).webAddress();
        // Sites with no web address, or whose state comes without polling, get no prefetch;
        // readSlot reads them without one.
        if (url.isEmpty() || notPolledReadBack(site))
            continue;
        // The job and the prefetched map share ownership of the answer, so it stays alive for
        // whichever of the two finishes last.
        auto answer = std::make_shared<WebAnswer>();
        const int job = fetches.add([context, url, answer] { *answer = fetchSiteMessage(context, url); });
        prefetched.emplace(slot, Prefetch{url, job, answer});
    }

    // Set when the pass stops early. The page refresh and the browse-button update are then
    // skipped.
    bool ended = false;
    for (int slot = from; slot <= to; ++slot) {
        const QString progress = populatingText(Sites[static_cast<size_t>(slot)]);
        w_.UpdateStatus(progress, 0);
        w_.status(progress);
        if (w_.TerminateStarted) {
            ended = true; // the program is ending: nothing more to show
            break;
        }
        // A visible row is cleared before the read, so while the wait goes on it shows the slot's
        // number, name and previous output.
        if (const auto row = rowOf(slot))
            clearRow(*row, slot);
        const auto fetch = prefetched.find(slot);
        const std::optional<SiteReadBack> result =
            readSlot(slot, fetch == prefetched.end() ? nullptr : &fetch->second, fetches);
        // Nothing back means an unexpected error or the program ending. The slots after this one
        // are left as they were.
        if (!result || w_.TerminateStarted) {
            ended = true;
            break;
        }
        applyReadBack(slot, *result);
    }
    // Calls the click handler of each Site-panel page whose button is disabled, so the flags just
    // stored are applied.
    if (!ended) {
        // The page switch of the Site panel applies the shape and letter flags.
        for (int page = 0; page < 2; ++page)
            if (!w_.butSitePane[page]->isEnabled())
                w_.butSitePane_Click(page);
        updateBrowseButtons();
    }
    // Cleared last, after which PopulateCurrentOutput runs any request that came in during the
    // pass.
    running_ = false;
}

std::optional<SiteReadBack> CurrentOutputPane::readSlot(int slot, const Prefetch* prefetch, BlockingJobs& fetches) {
    Site& site = Sites[static_cast<size_t>(slot)];
    SiteMessageReader reader(site, slot);
    reader.setOffThread(true);
    // The Site may have changed while the window waited (the Sites file read again): its answer
    // counts only when it is from the address the Site has now.
    if (prefetch && prefetch->url == reader.webAddress()) {
        // Keeps user input from starting a command while the window waits for the job.
        const UserInputHold hold;
        if (!fetches.waitFor(prefetch->job))
            return std::nullopt; // the program is ending
        reader.setFetched(*prefetch->answer);
    } else if (!reader.webAddress().isEmpty() && !notPolledReadBack(site)) {
        const InternetContext context = consoleInternetContext();
        try {
            reader.setFetched(waitOffThreadHeld([context, url = reader.webAddress()] { return fetchSiteMessage(context, url); }));
        } catch (const WaitAbandoned&) {
            return std::nullopt;
        }
    }
    // Writes the reader's gathered trace lines after every read attempt, whether it succeeded or
    // failed.
    const auto traceGathered = [&reader] {
        for (const QString& line : reader.takeTraceLines())
            WriteTrace(line);
    };
    // The loop repeats only when the administrator answers Yes to retry an unreachable location.
    for (;;) {
        try {
            SiteReadBack result = reader.read();
            traceGathered();
            return result;
        } catch (const WaitAbandoned&) {
            return std::nullopt;
        } catch (const RunlineError& e) {
            traceGathered();
            // Writing the per-user cache is the console's own business, not the Site's location.
            if (!isLocationError(e) || reader.stage() == SiteMessageReader::Locate) {
                Message(unexpectedErrorText(e, kProcedure), MsgStyle::Exclamation, true);
                return std::nullopt;
            }
            WriteTrace(unreachableTraceText(site, reader.stage()));
            // Yes retries the read. Cancel marks the Site IGNORED and gives an unreachable
            // read-back with true. No gives one with false.
            const MsgAnswer answer =
                Message(unreachableQuestionText(site), MsgStyle::YesNoCancel + MsgStyle::Exclamation, false);
            // Shows the start window again after the box, if it was visible.
            if (w_.startWindow && w_.startWindow->isVisible())
                w_.startWindow->show();
            {
                // The window repaints after the box; no command starts in the middle of the pass.
                const UserInputHold hold;
                seams().pumpEvents();
            }
            // Checked after events are pumped, since the program may have begun ending while they
            // ran.
            if (w_.TerminateStarted)
                return std::nullopt;
            if (answer == MsgAnswer::Yes) {
                WriteTrace(QStringLiteral(" user chose to retry"));
                continue;
            }
            if (answer == MsgAnswer::Cancel) {
                WriteTrace(QStringLiteral(" user chose to ignore it during future polls"));
                // The IGNORED status is stored on the Site itself, and RefreshControls is called
                // at once so the window shows it.
                site.Status = QStringLiteral("IGNORED");
                w_.RefreshControls();
                return unreachableReadBack(true);
            }
            WriteTrace(QStringLiteral(" user chose not to retry polling it this time"));
            return unreachableReadBack(false);
        } catch (const std::exception& e) {
            traceGathered();
            Message(unexpectedErrorText(ErrDeviceIO, QString::fromLocal8Bit(e.what()), 0, kProcedure),
                    MsgStyle::Exclamation, true);
            return std::nullopt;
        }
    }
}

// Puts the row in a neutral state. Back and fore colours are both the button face, so nothing
// drawn shows, and the tip has no expiry. The number shown is slot+1, so slot 0 shows "1".
void CurrentOutputPane::clearRow(int row, int slot) {
    PictureBox& picture = *w_.picCurrentOutput[static_cast<size_t>(row)];
    picture.setBackColor(buttonFace());
    picture.setForeColor(buttonFace());
    rowTags_[static_cast<size_t>(row)] = kRowTipNoExpiry;
    w_.labRegionNumber[static_cast<size_t>(row)]->setText(QString::number(slot + 1));
    w_.labRegion[static_cast<size_t>(row)]->setText(Sites[static_cast<size_t>(slot)].Name);
    setNameBold(row, false);
    QLabel& label = *w_.labCurrentOutput[static_cast<size_t>(row)];
    // A live message of another kind than the three keeps the button face; its text stays readable.
    setLabelColours(label, w_.palette().color(QPalette::ButtonText), buttonFace());
    label.setText(w_.SiteOutput[static_cast<size_t>(slot)]);
}

// Copies only the fields the read-back set. State that belongs to the whole slot (output, alert,
// box tag, shape, letter) is updated even when the slot is out of view; the row is redrawn only
// when it is in view.
void CurrentOutputPane::applyReadBack(int slot, const SiteReadBack& result) {
    const auto s = static_cast<size_t>(slot);
    if (result.output)
        w_.SiteOutput[s] = *result.output;
    if (result.alert)
        w_.SiteAlert[s] = *result.alert;
    if (result.checkBoxTag)
        siteTags_[s] = *result.checkBoxTag;
    if (result.shapeToButtonFace())
        w_.shapeStatus[s]->setFillColor(buttonFace());
    if (result.isLive() && result.coloured)
        w_.shapeStatus[s]->setFillColor(result.background);
    if (const auto shown = result.shapeShown())
        w_.SiteStatusShapeShown[s] = *shown;
    if (const auto shown = result.letterShown())
        w_.SiteStatusLetterShown[s] = *shown;
    if (!result.letter.isEmpty()) {
        QLabel& letter = *w_.labStatus[s];
        letter.setText(result.letter);
        // Lines the letter up with its shape's x and keeps its own y.
        letter.move(w_.shapeStatus[s]->x(), letter.y());
    }

    const auto row = rowOf(slot);
    if (!row)
        return;
    const auto r = static_cast<size_t>(*row);
    if (result.rowTag)
        rowTags_[r] = *result.rowTag;
    // A Site that is not live gets a centred, fixed notice and a name that is not bold; no
    // scrolling starts for it.
    if (!result.isLive()) {
        setNameBold(*row, false);
        drawNotice(*row, result.caption, result.captionColour);
        return;
    }
    PictureBox& picture = *w_.picCurrentOutput[r];
    QLabel& label = *w_.labCurrentOutput[r];
    if (result.coloured) {
        picture.setBackColor(result.background);
        picture.setForeColor(result.foreground);
        setLabelColours(label, result.foreground, result.background);
    }
    label.setText(w_.SiteOutput[s]);
    // Sizes the label to its text, so that its width is the text width the scroll tick uses to
    // wrap.
    label.adjustSize();
    // The text enters from the right edge on the next tick.
    RowScrollX[r] = picture.ScaleWidth();
    setNameBold(*row, true);
}

void CurrentOutputPane::drawNotice(int row, const QString& caption, const QColor& colour) {
    PictureBox& picture = *w_.picCurrentOutput[static_cast<size_t>(row)];
    QLabel& label = *w_.labCurrentOutput[static_cast<size_t>(row)];
    picture.setBackColor(buttonFace());
    label.setText(caption);
    label.adjustSize();
    // Centres the caption: a width of 400 and a label of 100 give x = 150.
    picture.drawText((picture.ScaleWidth() - label.width()) / 2, 0, caption, colour);
}

void CurrentOutputPane::setNameBold(int row, bool bold) {
    QLabel& name = *w_.labRegion[static_cast<size_t>(row)];
    QFont font = name.font();
    if (font.bold() != bold) {
        font.setBold(bold);
        name.setFont(font);
    }
}

void CurrentOutputPane::updateBrowseButtons() {
    Ui::frmRunlineAdmin& ui = *w_.ui;
    ui.butUp->setEnabled(w_.FirstShownSite != 0);
    ui.butFirst->setEnabled(w_.FirstShownSite != 0);
    ui.butDown->setEnabled(w_.LastShownSite != kSiteSlots - 1);
    ui.butLast->setEnabled(w_.LastShownSite != kSiteSlots - 1);
}

// Pairs each slot in view with its row, in order. It skips outputs whose first six characters are
// kOutputStatic, outputs equal to kOutputEmpty, and Sites that are not live.
void CurrentOutputPane::tmrTickCurrent_Timer() {
    int row = 0;
    for (int slot = w_.FirstShownSite; slot <= w_.LastShownSite && row < kOutputRows; ++slot, ++row) {
        const QString& output = w_.SiteOutput[static_cast<size_t>(slot)];
        if (output.left(6) == kOutputStatic || output == kOutputEmpty ||
            !Sites[static_cast<size_t>(slot)].isLive())
            continue;
        UpdateCurrentOutput(row);
    }
}

// Moves the text left by MESSAGEPIXELSPERTICK each tick and starts it again at the right edge once
// it has gone off the left edge. For example, with a width of 400, a text width of 120 and a step
// of 10, x falls from 400 to -120 in 52 ticks, and the next tick resets it to 400.
void CurrentOutputPane::UpdateCurrentOutput(int row) {
    const auto r = static_cast<size_t>(row);
    PictureBox& picture = *w_.picCurrentOutput[r];
    const QLabel& label = *w_.labCurrentOutput[r];
    picture.Cls();
    if (-label.width() >= RowScrollX[r])
        RowScrollX[r] = picture.ScaleWidth();
    else
        RowScrollX[r] -= AgentSettings.MESSAGEPIXELSPERTICK;
    picture.drawText(RowScrollX[r], 0, label.text(), labelTextColour(label));
}

// Stores the new range in the window first, because rowOf and the scroll tick read it from there.
void CurrentOutputPane::browse(int newFirst, int newLast) {
    w_.FirstShownSite = newFirst;
    w_.LastShownSite = newLast;
    PopulateCurrentOutput(w_.FirstShownSite, w_.LastShownSite);
}

// Focus moves to butHide first. The button stays disabled until updateBrowseButtons runs at the
// end of the pass. For example, a first slot of 5 gives a new range of 4 to 7.
void CurrentOutputPane::butUp_Click() {
    w_.butHide->setFocus();
    if (w_.FirstShownSite <= 0)
        return;
    w_.ui->butUp->setEnabled(false);
    const int first = w_.FirstShownSite - 1;
    browse(first, std::min<int>(first + 3, SiteCount));
}

// For example, a last slot of 7 gives a new range of 5 to 8.
void CurrentOutputPane::butDown_Click() {
    w_.butHide->setFocus();
    if (w_.LastShownSite >= SiteCount)
        return;
    w_.ui->butDown->setEnabled(false);
    const int last = w_.LastShownSite + 1;
    browse(last - 3, last);
}

void CurrentOutputPane::butFirst_Click() {
    w_.butHide->setFocus();
    if (w_.FirstShownSite <= 0)
        return;
    w_.ui->butFirst->setEnabled(false);
    // Shows the range from 0 up to min(3, SiteCount).
    browse(0, std::min<int>(3, SiteCount));
}

void CurrentOutputPane::butLast_Click() {
    w_.butHide->setFocus();
    if (w_.LastShownSite >= SiteCount)
        return;
    w_.ui->butLast->setEnabled(false);
    // For example, a SiteCount of 10 gives a range of 7 to 10. The lower end is kept at 0 or
    // above.
    browse(std::max(SiteCount - 3, 0), SiteCount);
}

// The tip's body comes from the box's stored tag, read through tagStateText.
void CurrentOutputPane::chkRegions_MouseMove(int index) {
    QCheckBox* box = w_.chkRegions[static_cast<size_t>(index)];
    ShowToolTip(&w_, box, QStringLiteral("Site Status for '") + w_.siteBoxCaption(index) + QLatin1Char('\''),
                tagStateText(siteTags_[static_cast<size_t>(index)]));
}

void CurrentOutputPane::picCurrentOutput_MouseMove(int row) {
    ShowToolTip(&w_, w_.picCurrentOutput[static_cast<size_t>(row)],
                QLatin1Char('\'') + w_.labRegion[static_cast<size_t>(row)]->text() +
                    QStringLiteral("' Site status"),
                tagStateText(rowTags_[static_cast<size_t>(row)]));
}

void CurrentOutputPane::frameCurrentOutput_MouseMove() {
    ShowToolTip(
        &w_, w_.ui->frameCurrentOutput, QStringLiteral("Current Messages at Sites"),
        QStringLiteral("This pane shows the message currently being shown in the listed offices. Only "
                       "workstations\r\nrunning the Runline Agent will see the message"));
}

// Only the right button opens the menu.
void CurrentOutputPane::picCurrentOutput_MouseDown(int row, Qt::MouseButton button, const QPoint& globalPos) {
    if (button != Qt::RightButton)
        return;
    PictureBox& picture = *w_.picCurrentOutput[static_cast<size_t>(row)];
    // Releases the mouse capture before the menu opens.
    picture.setEnabled(false);
    picture.setEnabled(true);
    const int slot = w_.FirstShownSite + row;
    if (slot < 0 || slot >= kSiteSlots)
        return;
    const QString text = w_.SiteOutput[static_cast<size_t>(slot)];
    // No menu for a row with no message, or with a static or empty output.
    if (text.isEmpty() || text == kOutputStatic || text == kOutputEmpty || text == kOutputStaticEmpty)
        return;
    {
        // The menu object goes out of scope before OutputMenuCommand is read.
        frmOutputMenu menu;
        menu.popUp(globalPos);
    }
    // Copies the row's message into the message box and selects option 1 of optionMessage.
    if (OutputMenuCommand == QLatin1String("SENDTOFREETEXT")) {
        w_.ui->txtMessage->setPlainText(text);
        w_.optionMessage[1]->setChecked(true);
    }
}

} // namespace rl
