#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTableView;

namespace rl {

class ComputerNames;

/// The pictures of the status grid: the four balls, the retry icon and its pressed look.
enum class GridPicture : quint8 { None, GreyBall, YellowBall, GreenBall, RedBall, Retry, RetryDown };

/// Text colours of the status column, as entries of the sixteen-colour palette.
enum GridColour { kGridBlack = 0, kGridGreen = 2, kGridRed = 4, kGridYellow = 6 };

/// The rows of the status grid, one per computer with its few texts and its state; the cells, their
/// tool tips, colours and pictures are drawn from them. A row names its computer by its number in
/// the confirmed list's store of names, which the grid shares, so a row costs its status texts and
/// a few bytes, and a run over a million computers builds and drops its grid at once.
class StatusGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// Which picture a ball or retry cell shows (a GridPicture as int), beside the cell's text, so
    /// rows are compared by picture, never by pixels.
    static constexpr int kPictureRole = Qt::UserRole + 1;
    /// The palette entry (GridColour) of the status text.
    static constexpr int kColourRole = Qt::UserRole + 2;

    struct Row {
        /// The computer's number in the names.
        int name = 0;
        GridPicture ball = GridPicture::GreyBall;
        GridPicture retry = GridPicture::None;
        quint8 colour = kGridBlack;
        QString status;
        /// What the status text's tool tip tells beyond the text, until the next status text.
        QString detail;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// One grey row per computer: the names of these numbers, in this order.
    void reset(std::shared_ptr<const ComputerNames> names, const QList<int>& rows);
    /// The row; rows outside the grid read as an empty row.
    const Row& row(int row) const;
    /// The row's computer name; empty outside the grid.
    QString name(int row) const;
    /// Changes a row through change(Row&) and has its cells drawn again; rows outside the grid are
    /// left alone.
    template <typename Change>
    void update(int row, Change change) {
        if (row < 0 || row >= rowCount())
            return;
        change(rows_[static_cast<std::size_t>(row)]);
        emit dataChanged(index(row, 0), index(row, 4));
    }

private:
    std::shared_ptr<const ComputerNames> names_;
    std::vector<Row> rows_;
};

/// The deployment wizard's status grid: one row per computer, five columns (running number, status
/// ball, computer name, status text in its colour, retry icon). It shows its own rows (a
/// StatusGridModel) in a table view the wizard's form owns and keeps the view's look; the wizard's
/// run and the remote steps write the rows only through it, so the pictures and colours stay the
/// ones the rows are compared by.
class StatusGrid : public QObject {
    Q_OBJECT
public:
    static constexpr int kNumberColumn = 0;
    static constexpr int kBallColumn = 1;
    static constexpr int kNameColumn = 2;
    static constexpr int kStatusColumn = 3;
    static constexpr int kRetryColumn = 4;
    /// Column widths in twips; the status column's is its least width; it takes whatever width
    /// the grid has left over.
    static constexpr int kColumnTwips[5] = {350, 380, 3400, 5000, 800};
    /// The height of a row in twips, by which a click position is turned into a row.
    static constexpr int kRowTwips = 300;

    /// Sets the view up as the status grid (its rows, no headers, no editing, the widths in twips of
    /// the view's screen, the status column widened to the grid's free width whenever the grid
    /// changes size); the view stays owned by its form.
    explicit StatusGrid(QTableView* view, QObject* parent = nullptr);

    QTableView* view() const { return view_; }
    StatusGridModel* model() const { return model_; }

    /// A fresh grid, one row per computer: the running number from 1, the computer name, empty
    /// status and retry cells, the grey ball. The names of these numbers, in this order (the
    /// confirmed list's, shared), or a list of names.
    void reset(std::shared_ptr<const ComputerNames> names, const QList<int>& rows);
    void reset(const QStringList& computers);

    int rowCount() const;
    QString computerName(int row) const;

    GridPicture ball(int row) const;
    void setBall(int row, GridPicture ball);

    QString statusText(int row) const;
    /// Palette entry of the status text (0, 2, 4 or 6).
    int statusColour(int row) const;
    /// Writes the status text in a palette colour, keeping the ball.
    void setStatus(int row, const QString& text, int colour);
    /// The failure look: red ball, the text in red.
    void setFailure(int row, const QString& text);
    /// The status text's tool tip: the text itself, and on a line of its own what tells more about
    /// it (the first line of a failed command's log); until the next status text.
    void setStatusDetail(int row, const QString& detail);
    QString statusToolTip(int row) const;

    GridPicture retry(int row) const;
    /// Shows the retry icon (or its pressed look), or clears the cell with GridPicture::None.
    void setRetry(int row, GridPicture picture);

    /// Selects the row's ball cell (the grid's current row), as each step does when it begins.
    void selectRow(int row);
    /// When the row is not in sight the view moves down by four rows, as a step does before it
    /// writes into a row.
    void bringIntoView(int row);
    /// Paints the table now, so a change shows while a step goes on.
    void repaintNow();

    /// The row a click at a position in twips from the table's top-left corner (of its rows) falls
    /// into when it lies in the retry column where the grid shows it now: the top row + Y \ 300; -1
    /// outside the retry column or below the last row.
    int retryRowAt(double xTwips, double yTwips) const;

    /// A palette entry as a colour (0 black, 2 green, 4 red, 6 yellow; others black).
    static QColor paletteColour(int entry);
    /// The picture drawn for a grid picture, at the given size in pixels.
    static QPixmap picture(GridPicture picture, int size = 16);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The status column takes the width the other columns leave, never less than its own.
    void fitStatusColumn();

    QTableView* view_;
    StatusGridModel* model_;
};

} // namespace rl
