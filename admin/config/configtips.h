#pragma once

#include <QWidget>

#include <initializer_list>

namespace rl {

/// A control's titled tip, with the text as the design gives it (CR LF where it breaks a line).
struct ControlTip {
    QWidget* control;
    const char* title;
    const char* text;
};

/// Shows each control's tip while the pointer moves over it (ShowToolTip).
void showTipsOnMouseMove(QWidget* form, std::initializer_list<ControlTip> tips);

} // namespace rl
