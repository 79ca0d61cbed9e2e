/*
 * Keeps one process-wide table from window names to factories, so windows are made by name;
 * registering a name again replaces its factory.
 */
#include "admin/console/formregistry.h"

#include <QHash>

namespace rl {
namespace {

QHash<QString, FormFactory>& factories() {
    // A function-local static is built on first use, so registering from any point of start-up
    // finds the table ready.
    static QHash<QString, FormFactory> table;
    return table;
}

} // namespace

void registerForm(const QString& name, FormFactory factory) {
    factories().insert(name, std::move(factory));
}

void unregisterForm(const QString& name) {
    factories().remove(name);
}

bool formAvailable(const QString& name) {
    return factories().contains(name);
}

QWidget* createForm(const QString& name) {
    const auto it = factories().constFind(name);
    return it == factories().constEnd() ? nullptr : (*it)();
}

} // namespace rl
