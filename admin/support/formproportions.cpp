/*
 * Records where each of a window's controls stands as fractions of the window's size, and later
 * puts the controls back by those fractions so a resized window keeps its layout. Capture and
 * resize both walk the list from formControls and match a control to its entry only by position.
 * The set and order of named child widgets must therefore stay the same between the two calls.
 */
#include "admin/support/formproportions.h"

#include <QWidget>

#include <cmath>

namespace rl {
namespace {

// The window's controls in collection order. Qt's own inner widgets (viewports, scroll-bar
// containers) are named "qt_..." or not at all; they follow their control by themselves.
QList<QWidget*> formControls(const QWidget& form) {
    QList<QWidget*> controls;
    const auto children = form.findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !child->isWindow())
            controls << child;
    }
    return controls;
}

float fraction(int part, int whole) {
    // A window of zero width or height gives 0, not a division by zero; fraction(50, 0) is 0.
    return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0F;
}

int scaled(float fractionOf, int whole) {
    // Rounds to the nearest pixel; 0.25 of 130 is 32.5, which lround makes 33.
    return static_cast<int>(std::lround(static_cast<double>(fractionOf) * whole));
}

} // namespace

FormProportions CaptureThisFormProportions(const QWidget& form) {
    FormProportions table;
    const int innerWidth = form.width();
    const int innerHeight = form.height();
    for (const QWidget* control : formControls(form)) {
        const QRect g = control->geometry();
        table << ControlProportions{fraction(g.width(), innerWidth), fraction(g.height(), innerHeight),
                                    fraction(g.y(), innerHeight), fraction(g.x(), innerWidth)};
    }
    return table;
}

void ResizeThisFormsControls(QWidget& form, const FormProportions& proportions) {
    const int innerWidth = form.width();
    const int innerHeight = form.height();
    const QList<QWidget*> controls = formControls(form);
    // Stops at the shorter list: controls beyond the recorded entries keep their place, and extra
    // entries are ignored.
    for (qsizetype i = 0; i < controls.size() && i < proportions.size(); ++i) {
        QWidget* control = controls[i];
        const ControlProportions& p = proportions[i];
        control->setGeometry(scaled(p.left, innerWidth), scaled(p.top, innerHeight),
                             scaled(p.width, innerWidth), control->height());
        // Equal minimum and maximum heights mean a fixed height, which the second step must not
        // change.
        if (control->minimumHeight() == control->maximumHeight())
            continue;
        control->resize(control->width(), scaled(p.height, innerHeight));
    }
}

} // namespace rl
