/*
 * Shows a deploy run as a table with one row per computer and five columns: row number, computer
 * name, a coloured ball, status text and a retry picture. StatusGridModel keeps a Row per computer
 * holding an index into a shared ComputerNames list, and answers the view's roles from it.
 * StatusGrid sets up the QTableView, sizes columns from twips, and offers per-row getters and
 * setters that all go through the model. The delegate asks the model which picture a cell wants
 * and has StatusGrid::picture draw it at the cell's size. The status column takes the view's spare
 * width and follows its resizes.
 */
#include "admin/deploy/statusgrid.h"

#include "admin/deploy/computerlist.h"
#include "admin/deploy/importlist.h"
#include "common/twips.h"

#include <QBrush>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyledItemDelegate>
#include <QTableView>

namespace rl {

namespace {

// Pictures sit centred in their cells.
class CentredPictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base paint draws the background and selection first, so the picture lands on top; a
        // None cell keeps only that.
        QStyledItemDelegate::paint(painter, option, index);
        const auto kind = static_cast<GridPicture>(index.data(StatusGridModel::kPictureRole).toInt());
        if (kind == GridPicture::None)
            return;
        // The picture side is the cell's smaller side less 4 pixels, but never under 8: a 20×100
        // cell gives 16, and a 10×10 cell gives 8 rather than 6.
        const int side = qMax(8, qMin(option.rect.height(), option.rect.width()) - 4);
        const QPixmap pixmap = StatusGrid::picture(kind, side);
        // This centres the picture, nudged one pixel right and down: for side 16 and a centre x of
        // 50, the left edge is 43.
        const QPoint topLeft(option.rect.center().x() - side / 2 + 1,
                             option.rect.center().y() - side / 2 + 1);
        painter->drawPixmap(topLeft, pixmap);
    }
};

// Gives the base colour of each ball kind; any other kind gives an invalid QColor.
QColor ballColour(GridPicture kind) {
    switch (kind) {
    case GridPicture::GreyBall:
        return QColor(160, 160, 160);
    case GridPicture::YellowBall:
        return QColor(240, 200, 0);
    case GridPicture::GreenBall:
        return QColor(0, 170, 0);
    case GridPicture::RedBall:
        return QColor(210, 0, 0);
    default:
        return QColor();
    }
}

QPixmap drawBall(const QColor& colour, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits up-left at 35% of the size with a 70% radius, so the ball looks
    // lit from the top left.
    QRadialGradient gradient(size * 0.35, size * 0.35, size * 0.7);
    gradient.setColorAt(0.0, colour.lighter(170));
    gradient.setColorAt(1.0, colour.darker(130));
    painter.setBrush(gradient);
    painter.setPen(QPen(colour.darker(160), 1));
    // The half-pixel inset keeps the antialiased one-pixel outline inside the pixmap.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    return pixmap;
}

// A circular arrow; pressed, it is drawn sunk and darker.
QPixmap drawRetry(bool down, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = down ? QColor(0, 0, 110) : QColor(0, 70, 200);
    // The larger inset when pressed shrinks the arc; together with the darker colour this is the
    // sunk look.
    const qreal inset = down ? 3.0 : 2.0;
    const QRectF arc(inset, inset, size - 2 * inset, size - 2 * inset);
    // The pen is an eighth of the size wide, at least 1.5: a 16-pixel picture gets 2.
    painter.setPen(QPen(colour, qMax(1.5, size / 8.0), Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree. Starting at 60° and sweeping 280° anticlockwise
    // leaves an 80° gap on the right, where the head goes.
    painter.drawArc(arc, 60 * 16, 280 * 16);
    // The arrow head at the arc's open end.
    const QPointF tip(arc.center().x() + arc.width() / 2 * 0.5, arc.top() + arc.height() * 0.07);
    QPainterPath head;
    head.moveTo(tip + QPointF(size * 0.22, -size * 0.05));
    head.lineTo(tip + QPointF(-size * 0.05, -size * 0.2));
    head.lineTo(tip + QPointF(-size * 0.02, size * 0.18));
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(head);
    return pixmap;
}

} // namespace

int StatusGridModel::rowCount(const QModelIndex& parent) const {
    // The grid is flat: only the invisible root has rows, so any valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatusGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

Qt::ItemFlags StatusGridModel::flags(const QModelIndex& index) const {
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant StatusGridModel::data(const QModelIndex& index, int role) const {
    // Rows past the end answer nothing, so a stale index reads as an empty cell.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // A cell's tip is its whole text, which its column may cut; the status text's tells more
        // about a failure on a line of its own.
        QString text;
        // The number is the 1-based position, worked out here rather than stored, so it stays
        // right after a reset.
        if (column == StatusGrid::kNumberColumn)
            text = QString::number(index.row() + 1);
        else if (column == StatusGrid::kNameColumn)
            text = names_->at(r.name);
        else if (column == StatusGrid::kStatusColumn)
            text = role == Qt::ToolTipRole && !r.detail.isEmpty() ? r.status + QLatin1Char('\n') + r.detail
                                                                  : r.status;
        else
            return {};
        // An empty tip becomes a null variant so no blank tooltip shows, while the display text
        // stays an empty string.
        return role == Qt::ToolTipRole && text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::TextAlignmentRole:
        // Every column except the retry column is centred.
        return column == StatusGrid::kRetryColumn ? QVariant() : QVariant(int(Qt::AlignCenter));
    case Qt::ForegroundRole:
        return column == StatusGrid::kStatusColumn ? QVariant(QBrush(StatusGrid::paletteColour(r.colour)))
                                                   : QVariant();
    // The delegate reads this role; only the ball and retry columns carry a picture, and all
    // others report None so nothing is drawn.
    case kPictureRole:
        if (column == StatusGrid::kBallColumn)
            return int(r.ball);
        if (column == StatusGrid::kRetryColumn)
            return int(r.retry);
        return int(GridPicture::None);
    case kColourRole:
        // Gives the status column's raw palette entry, where the foreground role gives the
        // resolved brush.
        return column == StatusGrid::kStatusColumn ? QVariant(int(r.colour)) : QVariant();
    default:
        return {};
    }
}

void StatusGridModel::reset(std::shared_ptr<const ComputerNames> names, const QList<int>& rows) {
    // Bracketing the change in a model reset makes attached views drop their indexes and
    // selection.
    beginResetModel();
    // The old rows go first, so the two grids are never held at once.
    std::vector<Row>().swap(rows_);
    names_ = std::move(names);
    // Each new Row is default-initialised apart from its name index, which comes from rows in
    // order.
    rows_.resize(static_cast<std::size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows_[static_cast<std::size_t>(i)].name = rows.at(i);
    endResetModel();
}

QString StatusGridModel::name(int row) const {
    // Out of range it gives an empty string.
    return row >= 0 && row < rowCount() ? names_->at(rows_[static_cast<std::size_t>(row)].name) : QString();
}

const StatusGridModel::Row& StatusGridModel::row(int row) const {
    // Out of range, callers get this shared default Row, so getters such as ball or statusText
    // read defaults instead of indexing past the end.
    static const Row none{};
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)] : none;
}

StatusGrid::StatusGrid(QTableView* view, QObject* parent)
    : QObject(parent), view_(view), model_(new StatusGridModel(this)) {
    view_->setModel(model_);
    view_->horizontalHeader()->hide();
    view_->verticalHeader()->hide();
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    view_->setItemDelegate(new CentredPictureDelegate(view_));
    // Column widths and row height come from the design's twips, converted for the view's screen.
    for (int column = 0; column < 5; ++column)
        view_->setColumnWidth(column, pixelsFromTwipsX(kColumnTwips[column], *view_));
    view_->verticalHeader()->setDefaultSectionSize(pixelsFromTwipsY(kRowTwips, *view_));
    // A CHECK result is longer than the design's column; the grid's spare width goes to it. The
    // filter goes with this object, which may end before the form's view does.
    view_->viewport()->installEventFilter(this);
    fitStatusColumn();
}

bool StatusGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        fitStatusColumn();
    // The event is always passed on, so the viewport still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void StatusGrid::fitStatusColumn() {
    // The status column gets whatever the other four leave, but never less than its design width:
    // a 600-pixel viewport with 350 pixels of other columns and a 150-pixel design gives 250, and
    // a 400-pixel one stays at 150.
    int others = 0;
    for (int column = 0; column < 5; ++column)
        if (column != kStatusColumn)
            others += view_->columnWidth(column);
    const int least = pixelsFromTwipsX(kColumnTwips[kStatusColumn], *view_);
    view_->setColumnWidth(kStatusColumn, qMax(least, view_->viewport()->width() - others));
}

void StatusGrid::reset(std::shared_ptr<const ComputerNames> names, const QList<int>& rows) {
    model_->reset(std::move(names), rows);
}

void StatusGrid::reset(const QStringList& computers) {
    // Builds a fresh name list in the order given; the rows come from ComputerList::everyRow for
    // that count.
    auto names = std::make_shared<ComputerNames>();
    for (const QString& name : computers)
        names->append(name);
    model_->reset(std::move(names), ComputerList::everyRow(int(computers.size())));
}

int StatusGrid::rowCount() const {
    return model_->rowCount();
}

QString StatusGrid::computerName(int row) const {
    return model_->name(row);
}

GridPicture StatusGrid::ball(int row) const {
    return model_->row(row).ball;
}

void StatusGrid::setBall(int row, GridPicture ball) {
    model_->update(row, [ball](StatusGridModel::Row& r) { r.ball = ball; });
}

QString StatusGrid::statusText(int row) const {
    return model_->row(row).status;
}

int StatusGrid::statusColour(int row) const {
    return model_->row(row).colour;
}

void StatusGrid::setStatus(int row, const QString& text, int colour) {
    // A new status clears the old detail, so setStatusDetail must come after setStatus.
    model_->update(row, [&](StatusGridModel::Row& r) {
        r.status = text;
        r.detail.clear();
        r.colour = static_cast<quint8>(colour);
    });
}

void StatusGrid::setFailure(int row, const QString& text) {
    // A failure is a red ball and red text together.
    setBall(row, GridPicture::RedBall);
    setStatus(row, text, kGridRed);
}

void StatusGrid::setStatusDetail(int row, const QString& detail) {
    model_->update(row, [&](StatusGridModel::Row& r) { r.detail = detail; });
}

QString StatusGrid::statusToolTip(int row) const {
    // This reads through the model's data so it matches the view's tooltip: the status text, plus
    // the detail on its own line when there is one.
    return model_->index(row, kStatusColumn).data(Qt::ToolTipRole).toString();
}

GridPicture StatusGrid::retry(int row) const {
    return model_->row(row).retry;
}

void StatusGrid::setRetry(int row, GridPicture picture) {
    model_->update(row, [picture](StatusGridModel::Row& r) { r.retry = picture; });
}

void StatusGrid::selectRow(int row) {
    view_->setCurrentIndex(model_->index(row, kBallColumn));
}

void StatusGrid::bringIntoView(int row) {
    // rowAt gives -1 where there is no row. A negative top means an empty grid, and a negative
    // bottom means the rows end above the viewport's bottom edge.
    const int top = view_->rowAt(0);
    const int bottom = view_->rowAt(view_->viewport()->height() - 1);
    const bool visible = top >= 0 && row >= top && (bottom < 0 || row <= bottom);
    if (visible || top < 0)
        return;
    // A run moves on row by row, so four rows down brings the next ones in sight; a row that is
    // still out of sight after that (a retry far above or below) is scrolled to directly.
    const int shown = bottom < 0 ? rowCount() - top : bottom - top + 1;
    const int newTop = qMin(top + 4, rowCount() - 1);
    if (row >= newTop && row < newTop + shown)
        view_->scrollTo(model_->index(newTop, kNumberColumn), QAbstractItemView::PositionAtTop);
    else
        view_->scrollTo(model_->index(row, kNumberColumn), QAbstractItemView::EnsureVisible);
}

void StatusGrid::repaintNow() {
    view_->viewport()->repaint();
}

int StatusGrid::retryRowAt(double xTwips, double yTwips) const {
    // Where the retry column is now: the status column before it follows the grid's width.
    const QWidget& view = *view_->viewport();
    // The coordinates are in twips relative to the viewport; the pixel edges of the retry column
    // are converted for the comparison.
    const int left = view_->columnViewportPosition(kRetryColumn);
    const double leftTwips = twipsFromPixelsX(left, view);
    const double rightTwips = twipsFromPixelsX(left + view_->columnWidth(kRetryColumn), view);
    if (xTwips < leftTwips || xTwips >= rightTwips)
        return -1;
    const int top = qMax(0, view_->rowAt(0));
    // The row is counted from the first visible row in whole design rows: with top row 3 and y two
    // and a half row heights down, integer division gives row 5.
    const int row = top + int(qRound64(yTwips)) / kRowTwips;
    return row >= 0 && row < rowCount() ? row : -1;
}

QColor StatusGrid::paletteColour(int entry) {
    // Dark green, red and yellow; any other entry gives black.
    switch (entry) {
    case kGridGreen:
        return QColor(0, 128, 0);
    case kGridRed:
        return QColor(128, 0, 0);
    case kGridYellow:
        return QColor(128, 128, 0);
    default:
        return QColor(0, 0, 0);
    }
}

QPixmap StatusGrid::picture(GridPicture picture, int size) {
    // None gives a null pixmap; the pressed and plain retry kinds draw the arrow, and every other
    // kind draws a ball.
    switch (picture) {
    case GridPicture::None:
        return QPixmap();
    case GridPicture::Retry:
        return drawRetry(false, size);
    case GridPicture::RetryDown:
        return drawRetry(true, size);
    default:
        return drawBall(ballColour(picture), size);
    }
}

} // namespace rl
