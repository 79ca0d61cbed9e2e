#pragma once

#include <QList>

class QWidget;

namespace rl {

/// Where one control of a window stands, as fractions of the window's inner size.
struct ControlProportions {
    float width = 0;
    float height = 0;
    float top = 0;
    float left = 0;
};

/// The proportions of a window's controls, in the order of its control collection (every widget
/// the window's form made, inner widgets of a control such as a text box's viewport left out).
using FormProportions = QList<ControlProportions>;

/// Records every control's width and left against the window's inner width, its height and top
/// against the inner height. A window without size records zeros.
FormProportions CaptureThisFormProportions(const QWidget& form);

/// Puts every control back in proportion to the window's inner size: left, top and width in one
/// move, the height in a second step; a control of fixed height keeps it.
void ResizeThisFormsControls(QWidget& form, const FormProportions& proportions);

} // namespace rl
