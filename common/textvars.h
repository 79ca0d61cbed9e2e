#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

namespace rl {

/// What a translation fills variables from: the local time (read once), the locale whose date
/// formats and day names are used, and the environment lookup.
struct VariableSources {
    QDateTime now;
    QLocale locale;
    std::function<QString(const QString& name)> environment;
};

/// This process's sources: the local clock through the seam, the default locale (the system's
/// unless the program set another) and Environ.
VariableSources currentVariableSources();

/// What a text becomes when translating it fails.
inline const QString kTranslateErrorText =
    QStringLiteral("An unexpected error occurred within the Translate function; please check to ensure that "
                   "any variables used are correctly specified. If the problem persists, please contact "
                   "Quillmere support");

/// Fills the %%variables%% of a text: first the built-in %%shortdate%%, %%longdate%%,
/// %%shorttime%% (24-hour "HH:mm"), %%longtime%%, %%shortday%% and %%longday%% (any case), then
/// environment variables, one name a round, always from the first "%%" of the text. A name that
/// gives no value stays as written and ends the rounds, so later variables are left too. The rounds
/// are bounded, so a value that holds its own name cannot grow the text without end.
QString substituteVariables(const QString& text, const VariableSources& sources);

/// substituteVariables with this process's sources; never fails outward (a failure gives
/// kTranslateErrorText). The clock is read even when the text holds no variable: callers that
/// need a shortcut take it first.
QString translateVariables(const QString& text);

/// The console's translation of a message text as the agents will show it. A text without "%%"
/// comes back as it is, without reading the clock.
QString Translate(const QString& text);

} // namespace rl
