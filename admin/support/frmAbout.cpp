/*
 * Builds the About dialog and runs its animation: the product picture zooms in, the captions fade
 * in, and then a slow tick swaps the version caption and moves the credits box on by one line.
 * Every animated change is a step put on one queue through queue() and run by tmrAnimation. At
 * most one step runs per kPauseMs, timed on the monotonic clock from seams(), so zooms and fades
 * play one after another. Timer1 starts only once the opening steps have run, and it skips any
 * tick while steps remain. Closing the dialog by any path stops both timers and drops the waiting
 * steps.
 */
#include "admin/support/frmAbout.h"

#include "ui_frmAbout.h"

#include "common/globals.h"
#include "common/seams.h"
#include "common/tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace rl {
namespace {

constexpr int kPauseMs = 10;    // each animation step's pause
constexpr int kTimer1Ms = 1300; // the caption and credits tick
constexpr int kLightGrey = 192; // where a fade in starts and a fade out ends
// The credits are padded to this many lines before slot 0 is put in front, so the list then holds
// at least kCreditSlots + 1 entries.
constexpr int kCreditSlots = 70;

// The product picture: a desktop with the banner running across it.
QPixmap productPicture() {
    // Drawn in code at 128 by 128 pixels: a sky gradient, a red banner with white text near the
    // top, and a screen on a stand below.
    QPixmap picture(128, 128);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(40, 70, 140));
    sky.setColorAt(1, QColor(150, 190, 230));
    p.fillRect(picture.rect(), sky);
    p.fillRect(QRect(0, 20, 128, 22), QColor(192, 0, 0));
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Times New Roman"));
    font.setBold(true);
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(6, 20, 122, 22), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Runline! Runline!"));
    p.fillRect(QRect(24, 64, 80, 50), QColor(230, 230, 230));
    p.fillRect(QRect(28, 68, 72, 38), QColor(20, 40, 90));
    p.fillRect(QRect(28, 72, 72, 6), QColor(192, 0, 0));
    p.fillRect(QRect(56, 114, 16, 8), QColor(230, 230, 230));
    return picture;
}

// Only the label's text colour changes; each fade step calls this once.
void setForeColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QStringList credits() {
    // Slots 1 to 70, every one used: the box shows text in every window after the first ones.
    QStringList lines = {
        QString(),
        QString(),
        QString(),
        QStringLiteral("Runline"),
        QStringLiteral("Messages for every desktop"),
        QString(),
        QStringLiteral("Design and development"),
        QStringLiteral("Quillmere"),
        QString(),
        QStringLiteral("The administrator's console"),
        QStringLiteral("Quillmere"),
        QString(),
        QStringLiteral("The agent and its banner"),
        QStringLiteral("Quillmere"),
        QString(),
        QStringLiteral("The deployment wizard"),
        QStringLiteral("Quillmere"),
        QString(),
        QStringLiteral("Testing"),
        QStringLiteral("The Quillmere support team"),
        QStringLiteral("and the administrators who"),
        QStringLiteral("ran the early releases"),
        QString(),
        QStringLiteral("Documentation"),
        QStringLiteral("Quillmere"),
        QString(),
        QStringLiteral("Help and support"),
        QStringLiteral("The Quillmere support desk"),
        QString(),
        QStringLiteral("With thanks to everyone who"),
        QStringLiteral("sent us their ideas, their"),
        QStringLiteral("bug reports and their logs"),
        QString(),
        QStringLiteral("Built with"),
        QStringLiteral("Qt"),
        QStringLiteral("libcurl and libzip"),
        QStringLiteral("libssh and OpenLDAP"),
        QStringLiteral("libxlsxwriter"),
        QStringLiteral("GoogleTest"),
        QString(),
        QStringLiteral("Made with CMake and Ninja"),
        QString(),
        QStringLiteral("A message from the console"),
        QStringLiteral("reaches every desktop"),
        QStringLiteral("of every Site in minutes"),
        QString(),
        QStringLiteral("Simple, but effective"),
        QString(),
        QStringLiteral("Keeping your user base"),
        QStringLiteral("up-to-date"),
        QString(),
        QStringLiteral("Coffee"),
        QStringLiteral("Lots of it"),
        QString(),
        QStringLiteral("Thanks to our families"),
        QStringLiteral("for their patience"),
        QString(),
        QStringLiteral("No banner was harmed"),
        QStringLiteral("in the making of"),
        QStringLiteral("this program"),
        QString(),
        QStringLiteral("Tested on"),
        QStringLiteral("every desktop we"),
        QStringLiteral("could find"),
        QString(),
        QStringLiteral("Quillmere"),
        QStringLiteral("makers of Runline"),
        QString(),
        QStringLiteral("Thank you for"),
        QStringLiteral("using Runline!"),
    };
    // Empty lines fill the list up to kCreditSlots, so every three-line window of the scroll has
    // lines to read.
    while (lines.size() < kCreditSlots)
        lines << QString();
    // With this empty entry a list index equals its slot; the scroll's top line starts at 1, so
    // slot 0 is never shown.
    lines.prepend(QString()); // slot 0 holds nothing
    return lines;
}

} // namespace

AboutZoomBox::AboutZoomBox(QWidget* parent) : QWidget(parent) {}

// The picture is drawn stretched into the top-left width-by-height area on the next paint, which
// update() schedules.
void AboutZoomBox::setZoom(int width, int height) {
    zoom_ = QSize(width, height);
    update();
}

void AboutZoomBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // Only the background is painted before a picture is set, and while the zoom is still 0 by 0,
    // as at the start of the opening zoom.
    if (!picture_.isNull() && !zoom_.isEmpty())
        p.drawPixmap(QRect(QPoint(0, 0), zoom_), picture_);
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmAbout>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAbout"));

    QFont logo(QStringLiteral("Times New Roman"));
    logo.setBold(true);
    logo.setPointSize(24);
    ui->Label1->setFont(logo);
    ui->Label2->setFont(logo);
    setForeColour(ui->Label1, QColor(192, 192, 192)); // the shadow
    setForeColour(ui->Label2, QColor(192, 0, 0));
    // Label2 goes above Label1, so the red text sits over its grey shadow.
    ui->Label2->raise();

    const char* titles[] = {"Runline", "Quillmere"};
    // The two title and two version labels are made in code and added in pairs to the caption
    // layout.
    for (int i = 0; i < 2; ++i) {
        lblTitle[i] = new QLabel(QString::fromLatin1(titles[i]), this);
        lblTitle[i]->setObjectName(QStringLiteral("lblTitle(%1)").arg(i));
        lblVersion[i] = new QLabel(this);
        lblVersion[i]->setObjectName(QStringLiteral("lblVersion(%1)").arg(i));
        lblTitle[i]->setTextFormat(Qt::PlainText);
        lblVersion[i]->setTextFormat(Qt::PlainText);
        ui->layoutCaptions->addWidget(lblTitle[i]);
        ui->layoutCaptions->addWidget(lblVersion[i]);
    }
    QFont bold = lblTitle[0]->font();
    bold.setBold(true);
    lblTitle[0]->setFont(bold);
    // lblVersion[1] keeps this fixed text; lblVersion[0] gets AppTitle in Form_Load and later
    // whichever caption Scintillate picks.
    lblVersion[1]->setText(QStringLiteral("Messages for every desktop"));

    ui->Picture1->setPixmap(productPicture());
    // Picture1 only holds the pixmap and stays hidden; BlitDest, filling BlitDestHolder, draws the
    // zooming copy.
    ui->Picture1->hide();
    BlitDest = new AboutZoomBox(ui->BlitDestHolder);
    BlitDest->setObjectName(QStringLiteral("BlitDest"));
    auto* holder = new QHBoxLayout(ui->BlitDestHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(BlitDest);
    BlitDest->setPicture(ui->Picture1->pixmap());

    QFont creditsFont(QStringLiteral("Comic Sans MS"));
    creditsFont.setPointSizeF(8.25);
    ui->txtLine->setFont(creditsFont);
    // Fits exactly three lines of the credits font, the window Scintillate writes, plus the
    // document margin on both sides and 4 pixels.
    ui->txtLine->setFixedHeight(ui->txtLine->fontMetrics().lineSpacing() * 3 +
                                2 * static_cast<int>(ui->txtLine->document()->documentMargin()) + 4);

    // Timer1 paces the captions and credits; tmrAnimation runs only while steps wait in the queue.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimer1Ms);
    connect(Timer1, &QTimer::timeout, this, &frmAbout::Timer1_Timer);
    tmrAnimation = new QTimer(this);
    tmrAnimation->setObjectName(QStringLiteral("tmrAnimation"));
    tmrAnimation->setInterval(kPauseMs);
    connect(tmrAnimation, &QTimer::timeout, this, &frmAbout::animationTick);

    connect(ui->cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    ShowToolTipOnMouseMove(this, ui->cmdOK, QStringLiteral("Close"),
                           QStringLiteral("Return to the main interface"));
    // The texts are set up here, but the animation waits for the first showEvent.
    Form_Load();
}

frmAbout::~frmAbout() = default;

QColor frmAbout::grey(int level) {
    return QColor(level, level, level);
}

QColor frmAbout::foreColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

void frmAbout::Form_Load() {
    Timer1->stop();
    setWindowTitle(AppTitle);
    lblVersion[0]->setText(AppTitle);
    AboutCaptions = {
        QStringLiteral("Simple, but effective"), QStringLiteral("Keeping your user base up-to-date"),
        AppTitle, QStringLiteral("One message, every desktop"), QStringLiteral("From Quillmere, with care")};
    CreditsLines = credits();
    CreditsIndex = 0;
    ui->txtLine->clear();
}

void frmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Form_Activate runs on the first show only, so showing the dialog again does not queue the
    // opening a second time.
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void frmAbout::Form_Activate() {
    // All four captions start in light grey, close to where Appear's fade begins.
    for (QLabel* label : {lblTitle[0], lblTitle[1], lblVersion[0], lblVersion[1]})
        setForeColour(label, grey(kLightGrey));
    // The zoom starts empty, so the picture grows from nothing.
    BlitDest->setZoom(0, 0);
    const int width = BlitDest->width();
    // Keeps the box's shape: a box 100 wide and 50 high gives a ratio of 0.5, so at x = 37 the
    // height is lround(18.5) = 19. A box of zero width queues no zoom steps.
    const double ratio = width > 0 ? static_cast<double>(BlitDest->height()) / width : 1.0;
    // One step per pixel of width; at kPauseMs a step, a 100-pixel box zooms for at least a
    // second.
    for (int x = 1; x <= width; ++x) {
        const int height = static_cast<int>(std::lround(x * ratio));
        queue([this, x, height] { BlitDest->setZoom(x, height); });
    }
    // The fades follow the zoom in the queue, one label after another, alternating titles and
    // versions.
    for (QLabel* label : {lblTitle[0], lblVersion[0], lblTitle[1], lblVersion[1]})
        Appear(label);
    // Queued last, so the ticking begins only after the zoom and all four fades have played.
    queue([this] { Timer1->start(); });
}

void frmAbout::Appear(QLabel* label) {
    // Sixteen steps: 190, 178 and so on down to 10, which 190 minus 15 times 12 reaches exactly.
    for (int g = 190; g >= 10; g -= 12)
        queue([label, g] { setForeColour(label, grey(g)); });
}

void frmAbout::Disappear(QLabel* label) {
    // Seventeen steps from black up to 192, so the fade out ends on the same light grey the
    // captions start from.
    for (int g = 0; g <= kLightGrey; g += 12)
        queue([label, g] { setForeColour(label, grey(g)); });
}

void frmAbout::Timer1_Timer() {
    // A fade still running holds the tick over, as the fade's own pause would have.
    if (isAnimating())
        return;
    Scintillate();
}

void frmAbout::Scintillate() {
    // The index is cut to the five captions whatever the scaled value is; 0.99 times 5 gives 4.
    const int k = std::clamp(static_cast<int>(seams().random() * 5), 0, 4);
    const QString caption = AboutCaptions.value(k);
    // Only a changed caption fades: out to light grey, text swapped at the end of that fade, then
    // back in. All of it is queued, so the text changes while it is at its lightest.
    if (lblVersion[0]->text() != caption) {
        Disappear(lblVersion[0]);
        queue([this, caption] { lblVersion[0]->setText(caption); });
        Appear(lblVersion[0]);
    }
    // The last window shows the list's last three lines.
    const int lastStart = static_cast<int>(CreditsLines.size()) - 1 - 2;
    if (++CreditsIndex > lastStart)
        CreditsIndex = 1;
    QString text;
    // value() gives an empty text past the end, so a short list still fills three lines.
    for (int i = CreditsIndex; i < CreditsIndex + 3; ++i)
        text += CreditsLines.value(i) + QStringLiteral("\r\n");
    ui->txtLine->setPlainText(text);
}

void frmAbout::queue(std::function<void()> step) {
    // An empty queue resets the pacing clock, so the first new step waits a full kPauseMs from now
    // instead of running on an old time.
    if (steps_.empty())
        lastStepMs_ = seams().monotonicMs();
    steps_.push_back(std::move(step));
    tmrAnimation->start();
}

void frmAbout::animationTick() {
    if (steps_.empty()) {
        tmrAnimation->stop();
        return;
    }
    const qint64 now = seams().monotonicMs();
    // A tick less than kPauseMs after the last step runs nothing and waits for the next one.
    if (now - lastStepMs_ < kPauseMs)
        return;
    lastStepMs_ = now;
    // The step leaves the queue before it runs, so steps it queues go behind the rest, and a step
    // that clears the queue does not make pop_front act on an empty queue.
    const std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    step();
    // The timer stops as soon as the queue is empty, not on a later idle tick.
    if (steps_.empty())
        tmrAnimation->stop();
}

void frmAbout::stopAnimation() {
    // The dropped steps hold pointers to the dialog and its labels; clearing them keeps them from
    // running when a timer next starts.
    Timer1->stop();
    tmrAnimation->stop();
    steps_.clear();
}

void frmAbout::cmdOK_Click() {
    // accept() passes through done(), which stops the animation again; a second stop changes
    // nothing.
    stopAnimation();
    accept();
}

void frmAbout::done(int result) {
    // Every way out (the button, the close box, Escape) leaves nothing running behind the window.
    stopAnimation();
    QDialog::done(result);
}

} // namespace rl
