// The plain way to scroll a banner, for comparison with the agent: every step fills the whole
// strip and draws the whole text again (laid out anew each time).
//   bench_reference_banner <text> <interval ms> <width> <font size>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class PlainBanner : public QWidget {
public:
    PlainBanner(const QString& text, int intervalMs, int width, int pointSize)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), text_(text) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(pointSize);
        setFont(f);
        setGeometry(0, 0, width, QFontMetrics(f).height() + 1);
        x_ = width;
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (--x_ < -QFontMetrics(font()).horizontalAdvance(text_))
                x_ = this->width();
            update();
        });
        timer_.start(intervalMs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 128));
        p.setPen(QColor(255, 255, 0));
        p.drawText(x_, QFontMetrics(font()).ascent(), text_);
    }

private:
    QString text_;
    QTimer timer_;
    int x_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    PlainBanner banner(args[1], args[2].toInt(), args[3].toInt(), args[4].toInt());
    banner.show();
    return app.exec();
}
