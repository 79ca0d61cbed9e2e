#pragma once

#include "admin/console/readback.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace rl {

class BlockingJobs;
class frmRunlineAdmin;

/// Web Sites asked at the same time during a read-back pass.
inline constexpr int kParallelFetches = 8;

/// The main window's current-output pane and the read-back pass that fills it: four rows of
/// Sites, each showing what that Site's agents show now (a live message scrolls in its own
/// colours, any other state is a fixed notice), the Site panel's status shapes and letters, the
/// tips of the Site boxes and rows, the four browse buttons and the rows' right-button menu.
class CurrentOutputPane : public QObject {
public:
    explicit CurrentOutputPane(frmRunlineAdmin& window);

    /// Reads Site slots first to last back and shows each one's state. The web Sites' files are
    /// fetched off the window's thread, several at a time, while the window answers; each Site's
    /// state is applied in slot order. Returns when the pass is done. A request while a pass
    /// runs (a browse click, a refresh, a send) is not nested: it is kept, joined with any other
    /// such request, and run once after the pass. A pass stops where it stands once the program
    /// is ending.
    void PopulateCurrentOutput(int first, int last);
    bool passRunning() const { return running_; }

    /// The scroll tick: one step of every row that shows a live message.
    void tmrTickCurrent_Timer();
    /// One scroll step of one row.
    void UpdateCurrentOutput(int row);

    void butUp_Click();
    void butDown_Click();
    void butFirst_Click();
    void butLast_Click();

    /// The tips of the Site boxes, the rows, the frame and the browse buttons.
    void chkRegions_MouseMove(int index);
    void picCurrentOutput_MouseMove(int row);
    void frameCurrentOutput_MouseMove();
    /// The right-button menu of a row: "Send to Free Text" copies a live message into the composer.
    void picCurrentOutput_MouseDown(int row, Qt::MouseButton button, const QPoint& globalPos);

    /// The tip data of a Site box and of a row (a sentence or a "[TOEXPIRE]"/"[EXPIRED]" tag).
    QString siteTag(int slot) const { return siteTags_.at(static_cast<size_t>(slot)); }
    QString rowTag(int row) const { return rowTags_.at(static_cast<size_t>(row)); }
    /// Where each row's scrolling text stands.
    int rowScrollX(int row) const { return RowScrollX.at(static_cast<size_t>(row)); }

private:
    void runPass(int first, int last);
    /// A web Site's fetch started at the beginning of a pass.
    struct Prefetch {
        QString url;
        int job = 0;
        std::shared_ptr<WebAnswer> answer;
    };
    /// Reads one slot, asking the administrator what to do while its location cannot be reached.
    /// Nothing when an unexpected error ended the pass, or the program is ending.
    std::optional<SiteReadBack> readSlot(int slot, const Prefetch* prefetch, BlockingJobs& fetches);
    void clearRow(int row, int slot);
    void applyReadBack(int slot, const SiteReadBack& result);
    void drawNotice(int row, const QString& caption, const QColor& colour);
    void setNameBold(int row, bool bold);
    void browse(int newFirst, int newLast);
    void updateBrowseButtons();
    /// The row that shows slot, or nothing when the slot is out of view.
    std::optional<int> rowOf(int slot) const;
    QColor buttonFace() const;

    frmRunlineAdmin& w_;
    /// Horizontal position of each row's text (rows 0 to 3; a fifth as the design keeps it).
    std::array<int, 5> RowScrollX{};
    std::array<QString, 42> siteTags_{};
    std::array<QString, 4> rowTags_{};
    bool running_ = false;
    std::optional<std::pair<int, int>> queued_;
};

} // namespace rl
