#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace Ui {
class frmAbout;
}

namespace rl {

/// The picture box the product picture is zoomed into: it shows the picture stretched into the
/// rectangle from its top-left corner with the zoom's width and height.
class AboutZoomBox : public QWidget {
public:
    explicit AboutZoomBox(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture) { picture_ = picture; }
    /// Clears the box (0, 0) or draws the picture at that size.
    void setZoom(int width, int height);
    QSize zoom() const { return zoom_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    QSize zoom_;
};

/// The About box: the product picture zooms open and the titles fade in when the box is first
/// shown; then a timer rotates the caption under the title with a fade and scrolls the credits by
/// one line a tick. The animation runs in timer steps, each after a hundredth of a second on the
/// monotonic clock, so the window answers throughout and nothing of it runs once the box closes.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    void Form_Load();
    /// The opening animation (the first time the box is shown).
    void Form_Activate();
    void Timer1_Timer();
    void cmdOK_Click();
    /// Queue a label's fade in (light grey to near black) or out (black to light grey).
    void Appear(QLabel* label);
    void Disappear(QLabel* label);
    void Scintillate();
    /// Runs the next step of the animation once its pause has passed.
    void animationTick();
    /// Whether animation steps are waiting.
    bool isAnimating() const { return !steps_.empty(); }

    std::array<QLabel*, 2> lblTitle{};
    std::array<QLabel*, 2> lblVersion{};
    AboutZoomBox* BlitDest = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* tmrAnimation = nullptr;
    QStringList AboutCaptions;
    /// Slots 1 to 70 (slot 0 holds nothing).
    QStringList CreditsLines;
    int CreditsIndex = 0;

    /// A grey of level g as the fades use it.
    static QColor grey(int level);
    /// The fore colour a label shows.
    static QColor foreColour(const QLabel* label);

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void done(int result) override;

private:
    void queue(std::function<void()> step);
    void stopAnimation();

    std::unique_ptr<Ui::frmAbout> ui;
    std::deque<std::function<void()>> steps_;
    qint64 lastStepMs_ = 0;
    bool activated_ = false;
};

} // namespace rl
