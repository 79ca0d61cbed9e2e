#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace rl {

/// Makes a window of another part of the console (the configuration dialog, the deployment
/// wizard, the log viewers, ...). The window deletes itself on close when shown modeless; a
/// modal one is deleted by its caller after exec().
using FormFactory = std::function<QWidget*()>;

/// The program registers the windows it is built with (admin/main.cpp), so the main window opens
/// them by name without linking their libraries. A window registered twice keeps the last factory.
void registerForm(const QString& name, FormFactory factory);
void unregisterForm(const QString& name);
bool formAvailable(const QString& name);
/// A new instance, or nullptr when no such window is registered.
QWidget* createForm(const QString& name);

} // namespace rl
