#include "admin/deploy/statusgrid.h"

#include "common/twips.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace rl {

namespace {

// Which picture a cell shows, kept beside the drawn pixmap so rows are compared by picture, never
// by pixels.
constexpr int kPictureRole = Qt::UserRole + 1;
constexpr int kColourRole = Qt::UserRole + 2;
/// How many rows are built or dropped between two looks at the clock.
constexpr int kRowsBetweenLooks = 256;

// Pictures sit centred in their cells.
class CentredPictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const auto kind = static_cast<GridPicture>(index.data(kPictureRole).toInt());
        if (kind == GridPicture::None)
            return;
        const int side = qMax(8, qMin(option.rect.height(), option.rect.width()) - 4);
        const QPixmap pixmap = StatusGrid::picture(kind, side);
        const QPoint topLeft(option.rect.center().x() - side / 2 + 1,
                             option.rect.center().y() - side / 2 + 1);
        painter->drawPixmap(topLeft, pixmap);
    }
};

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
    QRadialGradient gradient(size * 0.35, size * 0.35, size * 0.7);
    gradient.setColorAt(0.0, colour.lighter(170));
    gradient.setColorAt(1.0, colour.darker(130));
    painter.setBrush(gradient);
    painter.setPen(QPen(colour.darker(160), 1));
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
    const qreal inset = down ? 3.0 : 2.0;
    const QRectF arc(inset, inset, size - 2 * inset, size - 2 * inset);
    painter.setPen(QPen(colour, qMax(1.5, size / 8.0), Qt::SolidLine, Qt::RoundCap));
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

QTableWidgetItem* cell(QTableWidget* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(row, column, item);
    }
    return item;
}

GridPicture pictureOf(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? static_cast<GridPicture>(item->data(kPictureRole).toInt()) : GridPicture::None;
}

void setPicture(QTableWidget* table, int row, int column, GridPicture kind) {
    QTableWidgetItem* item = cell(table, row, column);
    item->setData(kPictureRole, static_cast<int>(kind));
}

} // namespace

StatusGrid::StatusGrid(QTableWidget* table, QObject* parent) : QObject(parent), table_(table) {
    table_->setColumnCount(5);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setItemDelegate(new CentredPictureDelegate(table_));
    for (int column = 0; column < 5; ++column)
        table_->setColumnWidth(column, pixelsFromTwipsX(kColumnTwips[column], *table_));
    table_->verticalHeader()->setDefaultSectionSize(pixelsFromTwipsY(kRowTwips, *table_));
    // A CHECK result is longer than the design's column; the grid's spare width goes to it. The
    // filter goes with this object, which may end before the form's table does.
    table_->viewport()->installEventFilter(this);
    fitStatusColumn();
}

bool StatusGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        fitStatusColumn();
    return QObject::eventFilter(watched, event);
}

void StatusGrid::fitStatusColumn() {
    int others = 0;
    for (int column = 0; column < 5; ++column)
        if (column != kStatusColumn)
            others += table_->columnWidth(column);
    const int least = pixelsFromTwipsX(kColumnTwips[kStatusColumn], *table_);
    table_->setColumnWidth(kStatusColumn, qMax(least, table_->viewport()->width() - others));
}

void StatusGrid::reset(const QStringList& computers, const std::function<void()>& between) {
    // A list of a hundred thousand computers takes seconds to drop and to build: the window gets
    // its turn every so often meanwhile.
    QElapsedTimer slice;
    slice.start();
    const auto turn = [&](int row) {
        if (between && row % kRowsBetweenLooks == 0 && slice.elapsed() >= kSliceMs) {
            between();
            slice.restart();
        }
    };
    table_->setVisible(false);
    for (int rows = table_->rowCount(); rows > 0; rows = table_->rowCount()) {
        table_->setRowCount(qMax(0, rows - kRowsBetweenLooks));
        turn(0);
    }
    table_->setRowCount(int(computers.size()));
    for (int row = 0; row < computers.size(); ++row) {
        turn(row);
        // A cell's tip is its whole text: a long name is cut in its column.
        cell(table_, row, kNumberColumn)->setText(QString::number(row + 1));
        cell(table_, row, kNumberColumn)->setToolTip(QString::number(row + 1));
        cell(table_, row, kNameColumn)->setText(computers.at(row));
        cell(table_, row, kNameColumn)->setToolTip(computers.at(row));
        for (int column = kNumberColumn; column <= kStatusColumn; ++column)
            cell(table_, row, column)->setTextAlignment(Qt::AlignCenter);
        setStatus(row, QString(), kGridBlack);
        setRetry(row, GridPicture::None);
        setBall(row, GridPicture::GreyBall);
    }
    table_->setVisible(true);
}

int StatusGrid::rowCount() const {
    return table_->rowCount();
}

QString StatusGrid::computerName(int row) const {
    const QTableWidgetItem* item = table_->item(row, kNameColumn);
    return item ? item->text() : QString();
}

GridPicture StatusGrid::ball(int row) const {
    return pictureOf(table_, row, kBallColumn);
}

void StatusGrid::setBall(int row, GridPicture ball) {
    setPicture(table_, row, kBallColumn, ball);
}

QString StatusGrid::statusText(int row) const {
    const QTableWidgetItem* item = table_->item(row, kStatusColumn);
    return item ? item->text() : QString();
}

int StatusGrid::statusColour(int row) const {
    const QTableWidgetItem* item = table_->item(row, kStatusColumn);
    return item ? item->data(kColourRole).toInt() : kGridBlack;
}

void StatusGrid::setStatus(int row, const QString& text, int colour) {
    QTableWidgetItem* item = cell(table_, row, kStatusColumn);
    item->setText(text);
    // However narrow the window, the whole text can be read.
    item->setToolTip(text);
    item->setData(kColourRole, colour);
    item->setForeground(paletteColour(colour));
}

void StatusGrid::setFailure(int row, const QString& text) {
    setBall(row, GridPicture::RedBall);
    setStatus(row, text, kGridRed);
}

void StatusGrid::setStatusDetail(int row, const QString& detail) {
    QTableWidgetItem* item = cell(table_, row, kStatusColumn);
    item->setToolTip(detail.isEmpty() ? item->text() : item->text() + QLatin1Char('\n') + detail);
}

QString StatusGrid::statusToolTip(int row) const {
    const QTableWidgetItem* item = table_->item(row, kStatusColumn);
    return item ? item->toolTip() : QString();
}

GridPicture StatusGrid::retry(int row) const {
    return pictureOf(table_, row, kRetryColumn);
}

void StatusGrid::setRetry(int row, GridPicture picture) {
    setPicture(table_, row, kRetryColumn, picture);
}

void StatusGrid::selectRow(int row) {
    table_->setCurrentCell(row, kBallColumn);
}

void StatusGrid::bringIntoView(int row) {
    const int top = table_->rowAt(0);
    const int bottom = table_->rowAt(table_->viewport()->height() - 1);
    const bool visible = top >= 0 && row >= top && (bottom < 0 || row <= bottom);
    if (visible || top < 0)
        return;
    // A run moves on row by row, so four rows down brings the next ones in sight; a row that is
    // still out of sight after that (a retry far above or below) is scrolled to directly.
    const int shown = bottom < 0 ? table_->rowCount() - top : bottom - top + 1;
    const int newTop = qMin(top + 4, table_->rowCount() - 1);
    if (row >= newTop && row < newTop + shown)
        table_->scrollToItem(cell(table_, newTop, kNumberColumn), QAbstractItemView::PositionAtTop);
    else
        table_->scrollToItem(cell(table_, row, kNumberColumn), QAbstractItemView::EnsureVisible);
}

void StatusGrid::repaintNow() {
    table_->viewport()->repaint();
}

int StatusGrid::retryRowAt(double xTwips, double yTwips) const {
    // Where the retry column is now: the status column before it follows the grid's width.
    const QWidget& view = *table_->viewport();
    const int left = table_->columnViewportPosition(kRetryColumn);
    const double leftTwips = twipsFromPixelsX(left, view);
    const double rightTwips = twipsFromPixelsX(left + table_->columnWidth(kRetryColumn), view);
    if (xTwips < leftTwips || xTwips >= rightTwips)
        return -1;
    const int top = qMax(0, table_->rowAt(0));
    const int row = top + int(qRound64(yTwips)) / kRowTwips;
    return row >= 0 && row < rowCount() ? row : -1;
}

QColor StatusGrid::paletteColour(int entry) {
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
