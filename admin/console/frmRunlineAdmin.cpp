#include "admin/console/frmRunlineAdmin.h"

#include "ui_frmRunlineAdmin.h"

#include "admin/console/frmMessage.h"
#include "admin/console/currentoutput.h"
#include "admin/console/frmStart.h"
#include "admin/console/frmVariableMenu.h"
#include "admin/console/picturebox.h"
#include "admin/console/sitepanellayout.h"
#include "admin/console/statusshape.h"
#include "common/formtimer.h"
#include "common/globals.h"
#include "common/tooltip.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

namespace rl {
namespace {

frmRunlineAdmin* g_instance = nullptr;

/// The pictures of the Site selection buttons: an empty box, a ticked box, a half-filled box.
QIcon selectionIcon(int kind, const QPalette& palette) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2.5, 2.5, 11, 11);
    painter.setPen(QPen(palette.color(QPalette::WindowText), 1));
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawRect(box);
    if (kind == 1) {
        painter.setPen(QPen(QColor(0, 128, 0), 2));
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 4.5)}));
    } else if (kind == 2) {
        QPainterPath half;
        half.moveTo(box.topRight());
        half.lineTo(box.bottomRight());
        half.lineTo(box.bottomLeft());
        half.closeSubpath();
        painter.fillPath(half, palette.color(QPalette::WindowText));
    }
    return QIcon(pixmap);
}

/// A browse arrow: one triangle, or a triangle against a bar for first and last.
QIcon browseIcon(bool up, bool toEnd, const QPalette& palette) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::ButtonText));
    const QPolygonF triangle = up ? QPolygonF({QPointF(8, 4), QPointF(13, 11), QPointF(3, 11)})
                                  : QPolygonF({QPointF(8, 12), QPointF(13, 5), QPointF(3, 5)});
    painter.drawPolygon(triangle);
    if (toEnd)
        painter.drawRect(up ? QRectF(3, 1.5, 10, 2) : QRectF(3, 12.5, 10, 2));
    return QIcon(pixmap);
}

/// The picture of the filter "every message": the three type colours side by side.
QIcon everyMessageIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(0, 102, 204), QColor(230, 160, 0), QColor(200, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(colours[i]);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0.5 + i * 5, 5, 5.5, 5.5));
    }
    return QIcon(pixmap);
}

/// The window's controls: as large as their layout wants where there is room, scrolled where the
/// screen is smaller than that, so that every control can still be reached.
class ControlsScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The designed window is its controls at their tightest layout.
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->minimumSizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

} // namespace

frmRunlineAdmin::frmRunlineAdmin(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::frmRunlineAdmin>()) {
    g_instance = this;
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmRunlineAdmin"));
    buildControlArrays();
    buildSitePanel();
    buildCurrentOutputRows();
    buildStatusBar();
    buildMenus();
    buildTimers();
    buildTabOrder();
    scrollControls = new ControlsScrollArea(this);
    scrollControls->setObjectName(QStringLiteral("scrollControls"));
    scrollControls->setFrameShape(QFrame::NoFrame);
    // Tab goes through the controls, not to the area that holds them.
    scrollControls->setFocusPolicy(Qt::NoFocus);
    scrollControls->setWidgetResizable(true);
    scrollControls->setWidget(takeCentralWidget());
    setCentralWidget(scrollControls);
    connectComposer();
    connectSitePanel();
    connectPreview();
    startWindow = new frmStart(this);
    connectSendButton();
    currentOutput = new CurrentOutputPane(*this);
}

frmRunlineAdmin::~frmRunlineAdmin() {
    if (g_instance == this)
        g_instance = nullptr;
}

frmRunlineAdmin* frmRunlineAdmin::instance() {
    return g_instance;
}

void frmRunlineAdmin::buildControlArrays() {
    const QString sources[] = {QStringLiteral("Predefined Message"), QStringLiteral("Free-text Message"),
                               QStringLiteral("Special Command")};
    QHBoxLayout* sourceRows[] = {ui->layoutSourcePredefined, ui->layoutSourceFreeText, ui->layoutSourceCommand};
    for (int i = 0; i < 3; ++i) {
        optionMessage[i] = new QRadioButton(sources[i], ui->frameMessage);
        optionMessage[i]->setObjectName(QStringLiteral("optionMessage(%1)").arg(i));
        sourceRows[i]->addWidget(optionMessage[i]);
        sourceRows[i]->addStretch();
    }

    const QIcon filterIcons[] = {style()->standardIcon(QStyle::SP_MessageBoxInformation),
                                 style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                 style()->standardIcon(QStyle::SP_MessageBoxCritical), everyMessageIcon()};
    ui->layoutFilters->addStretch();
    for (int i = 0; i < 4; ++i) {
        optionMessageFilter[i] = new QRadioButton(ui->frameFilters);
        optionMessageFilter[i]->setObjectName(QStringLiteral("optionMessageFilter(%1)").arg(i));
        optionMessageFilter[i]->setIcon(filterIcons[i]);
        optionMessageFilter[i]->setIconSize(QSize(16, 16));
        optionMessageFilter[i]->setEnabled(i == 3);
        ui->layoutFilters->addWidget(optionMessageFilter[i]);
    }

    const QString types[] = {QStringLiteral("Informational"), QStringLiteral("Warning"), QStringLiteral("Critical")};
    for (int i = 0; i < 3; ++i) {
        optionType[i] = new QRadioButton(types[i], ui->frameMessageSettings);
        optionType[i]->setObjectName(QStringLiteral("optionType(%1)").arg(i));
        ui->layoutMessageType->addWidget(optionType[i]);
    }
    ui->layoutMessageType->addStretch();

    const QString scopes[] = {QStringLiteral("All Sites"), QStringLiteral("Selected Sites...")};
    for (int i = 0; i < 2; ++i) {
        optionRegions[i] = new QRadioButton(scopes[i], ui->frmOffices);
        optionRegions[i]->setObjectName(QStringLiteral("optionRegions(%1)").arg(i));
        ui->layoutRegionScope->addWidget(optionRegions[i]);
    }
    ui->layoutRegionScope->addStretch();

    const QString panes[] = {QStringLiteral("Sites 1 - 21"), QStringLiteral("Sites 22 - 42")};
    for (int i = 0; i < 2; ++i) {
        butSitePane[i] = new QPushButton(panes[i], ui->frmOffices);
        butSitePane[i]->setObjectName(QStringLiteral("butSitePane(%1)").arg(i));
        butSitePane[i]->setAutoDefault(false);
        ui->layoutSitePanelButtons->addWidget(butSitePane[i]);
    }
    auto* selectionRow = new QGridLayout;
    selectionRow->setSpacing(2);
    const QIcon selectionIcons[] = {selectionIcon(0, palette()), selectionIcon(1, palette()),
                                    selectionIcon(2, palette()), style()->standardIcon(QStyle::SP_DialogOpenButton),
                                    style()->standardIcon(QStyle::SP_DialogSaveButton)};
    for (int i = 0; i < 5; ++i) {
        butOffices[i] = new QToolButton(ui->frmOffices);
        butOffices[i]->setObjectName(QStringLiteral("butOffices(%1)").arg(i));
        butOffices[i]->setIcon(selectionIcons[i]);
        butOffices[i]->setIconSize(QSize(16, 16));
        butOffices[i]->setFixedSize(QSize(26, 26));
        selectionRow->addWidget(butOffices[i], i / 3, i % 3);
    }
    ui->layoutSitePanelButtons->addSpacing(6);
    ui->layoutSitePanelButtons->addLayout(selectionRow);
    ui->layoutSitePanelButtons->addStretch();

    const struct {
        QToolButton* button;
        bool up;
        bool toEnd;
    } browse[] = {{ui->butFirst, true, true}, {ui->butUp, true, false}, {ui->butDown, false, false},
                  {ui->butLast, false, true}};
    for (const auto& b : browse) {
        b.button->setIcon(browseIcon(b.up, b.toEnd, palette()));
        b.button->setIconSize(QSize(16, 16));
    }

    ui->txtMessage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->txtMessage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { txtMessage_MouseDown(Qt::RightButton, position); });
    // The append text reads as the caption of its check box, not as a box to type in.
    ui->txtAppendMessage->setFocusPolicy(Qt::NoFocus);
    QPalette captionPalette = ui->txtAppendMessage->palette();
    captionPalette.setColor(QPalette::Base, captionPalette.color(QPalette::Window));
    ui->txtAppendMessage->setPalette(captionPalette);
    // The validity box holds three digits; its spin control shows only its arrows beside it.
    ui->txtTime->setFixedWidth(ui->txtTime->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    if (auto* spinText = ui->UpDown1->findChild<QLineEdit*>())
        spinText->hide();
    ui->UpDown1->setFixedWidth(18);

    butHide = new QPushButton(ui->centralwidget);
    butHide->setObjectName(QStringLiteral("butHide"));
    butHide->setAutoDefault(false);
    butHide->setFixedSize(1, 1);

    // Six predefined messages in view; the free text, one line in use, shows three.
    const int lineHeight = fontMetrics().lineSpacing();
    ui->lstMessage->setMinimumHeight(lineHeight * 6 + 8);
    ui->txtMessage->setFixedHeight(lineHeight * 3 + 10);
    // The preview shows a good stretch of the scrolling text beside the Site panel.
    ui->frameProposedOutput->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    connect(ui->butCancel, &QPushButton::clicked, this, &frmRunlineAdmin::butCancel_Click);
    ui->centralwidget->setMouseTracking(true);
    ui->centralwidget->installEventFilter(this);
    ui->butCancel->setMouseTracking(true);
    ui->butCancel->installEventFilter(this);
    variableMenu_ = std::make_unique<frmVariableMenu>();
}

void frmRunlineAdmin::buildSitePanel() {
    const SitePanelGeometry geometry(*ui->sitePanelArea, font());
    ui->sitePanelArea->setFixedSize(geometry.areaSize());
    for (int i = 0; i < kSiteSlots; ++i) {
        const SiteSlotRects rects = geometry.slot(i);
        chkRegions[i] = new QCheckBox(QStringLiteral("-"), ui->sitePanelArea);
        chkRegions[i]->setObjectName(QStringLiteral("chkRegions(%1)").arg(i));
        chkRegions[i]->setGeometry(rects.box);
        shapeStatus[i] = new StatusShape(ui->sitePanelArea);
        shapeStatus[i]->setObjectName(QStringLiteral("shapeStatus(%1)").arg(i));
        shapeStatus[i]->setGeometry(rects.shape);
        shapeStatus[i]->hide();
        labStatus[i] = new QLabel(ui->sitePanelArea);
        labStatus[i]->setObjectName(QStringLiteral("labStatus(%1)").arg(i));
        labStatus[i]->setTextFormat(Qt::PlainText);
        labStatus[i]->setGeometry(rects.letter);
        QFont letterFont = labStatus[i]->font();
        letterFont.setBold(true);
        labStatus[i]->setFont(letterFont);
        labStatus[i]->hide();
        // The second pane's slots exist from the start and wait hidden in the first pane's places.
        chkRegions[i]->setVisible(i < kPaneSlots);
    }
    butSitePane[0]->setEnabled(false);
    butSitePane[1]->setEnabled(true);
}

void frmRunlineAdmin::buildCurrentOutputRows() {
    QGridLayout* rows = ui->layoutCurrentOutputRows;
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(3);
    const int rowHeight = fontMetrics().height() + 4;
    for (int row = 0; row < kOutputRows; ++row) {
        labRegionNumber[row] = new QLabel(QString::number(row + 1), ui->frameCurrentOutput);
        labRegionNumber[row]->setObjectName(QStringLiteral("labRegionNumber(%1)").arg(row));
        labRegionNumber[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labRegionNumber[row]->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("42")) + 4);
        labRegion[row] = new QLabel(ui->frameCurrentOutput);
        labRegion[row]->setObjectName(QStringLiteral("labRegion(%1)").arg(row));
        labRegion[row]->setTextFormat(Qt::PlainText);
        labRegion[row]->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
        picCurrentOutput[row] = new PictureBox(ui->frameCurrentOutput);
        picCurrentOutput[row]->setObjectName(QStringLiteral("picCurrentOutput(%1)").arg(row));
        picCurrentOutput[row]->setFixedHeight(rowHeight);
        picCurrentOutput[row]->setMinimumWidth(300);
        labCurrentOutput[row] = new QLabel(ui->frameCurrentOutput);
        labCurrentOutput[row]->setObjectName(QStringLiteral("labCurrentOutput(%1)").arg(row));
        labCurrentOutput[row]->setTextFormat(Qt::PlainText);
        labCurrentOutput[row]->hide();
        rows->addWidget(labRegionNumber[row], row, 0);
        rows->addWidget(labRegion[row], row, 1);
        rows->addWidget(picCurrentOutput[row], row, 2);
    }
    rows->setColumnStretch(2, 1);
}

void frmRunlineAdmin::buildTimers() {
    tmrUpdate = new FormTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(10000);
    // The scroll timers never run faster than 10 ms, whatever speed a profile holds.
    tmrTick = new FormTimer(this, 10);
    tmrTick->setObjectName(QStringLiteral("tmrTick"));
    tmrTick->setInterval(200);
    tmrTickCurrent = new FormTimer(this, 10);
    tmrTickCurrent->setObjectName(QStringLiteral("tmrTickCurrent"));
    tmrTickCurrent->setInterval(200);
    connect(tmrUpdate, &FormTimer::timeout, this, &frmRunlineAdmin::tmrUpdate_Timer);
    connect(tmrTick, &FormTimer::timeout, this, &frmRunlineAdmin::tmrTick_Timer);
    connect(tmrTickCurrent, &FormTimer::timeout, this, &frmRunlineAdmin::tmrTickCurrent_Timer);
}

void frmRunlineAdmin::buildTabOrder() {
    // The controls made in code come after the designed ones in the focus chain: put every stop
    // where the window shows it, top left to bottom right.
    QList<QWidget*> order;
    order << optionMessage[0] << optionMessage[1] << optionMessage[2];
    for (QRadioButton* filter : optionMessageFilter)
        order << filter;
    order << ui->lstMessage << ui->butCopy << ui->txtMessage << ui->comboSpecialCommand;
    for (QRadioButton* type : optionType)
        order << type;
    order << ui->chkTime << ui->txtTime << ui->UpDown1 << ui->chkAlert << ui->chkTimeStamp << ui->chkAppend;
    order << optionRegions[0] << optionRegions[1];
    for (QCheckBox* site : chkRegions)
        order << site;
    order << butSitePane[0] << butSitePane[1];
    for (QToolButton* selection : butOffices)
        order << selection;
    order << ui->butOk << ui->butCancel << ui->butFirst << ui->butUp << ui->butDown << ui->butLast;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The button out of sight only parks the focus: Tab goes on from it to the first control and
    // never stops on it.
    butHide->setFocusPolicy(Qt::NoFocus);
    setTabOrder(butHide, order.first());
}

void frmRunlineAdmin::fitToWorkArea() {
    const QScreen* onScreen = screen();
    if (!onScreen)
        return;
    // What the window manager adds around the window, once it has framed it.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QSize framing(frame.width() - inner.width(), frame.height() - inner.height());
    const QSize room = onScreen->availableGeometry().size() - framing;
    // The controls' layout as it stands now: the window's own layout keeps an older size otherwise.
    scrollControls->updateGeometry();
    QSize wanted = sizeHint();
    designedSize_ = wanted;
    // A scroll bar that must show takes its room beside or below the controls, where there is some.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollControls);
    if (wanted.height() > room.height())
        wanted.rwidth() += bar;
    if (wanted.width() > room.width())
        wanted.rheight() += bar;
    resize(wanted.boundedTo(room));
}

void frmRunlineAdmin::followDesignedSize() {
    if (designedSize_.isValid() && sizeHint() != designedSize_)
        fitToWorkArea();
}

bool frmRunlineAdmin::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest)
        followDesignedSize();
    return handled;
}

// Routes the mouse events of controls whose handlers the design names (tips, panel clicks).
bool frmRunlineAdmin::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area does not pass its controls' new size on to the window's layout.
    if (watched == ui->centralwidget && event->type() == QEvent::LayoutRequest && scrollControls)
        scrollControls->updateGeometry();
    if (event->type() == QEvent::MouseMove) {
        // The pointer is left as it is: the hourglass is a hold's, and goes when the hold ends.
        if (watched == ui->butCancel)
            ShowToolTip(this, ui->butCancel, QStringLiteral("Exit Runline"),
                        QStringLiteral("Close Runline Administrator down"));
        for (int panel = 1; panel <= 3; ++panel)
            if (watched == StatusPanel[panel])
                StatusBar_MouseMove(panel);
    } else if (event->type() == QEvent::MouseButtonPress) {
        for (int panel = 1; panel <= 3; ++panel) {
            if (watched == StatusPanel[panel] && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                StatusBar_PanelClick(panel);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace rl
