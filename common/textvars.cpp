#include "common/textvars.h"

#include "common/environment.h"
#include "common/seams.h"
#include "common/timeutil.h"

#include <exception>

namespace rl {
namespace {

const QString kMarker = QStringLiteral("%%");

// A value that holds its own name finds a new first marker in every round and grows the text; a
// message holds far fewer distinct variables than this, and no banner shows more text than this.
constexpr int kMaxEnvironmentRounds = 100;
constexpr qsizetype kMaxTranslatedLength = 64 * 1024;

} // namespace

VariableSources currentVariableSources() {
    return {seams().localNow(), QLocale(), Environ};
}

QString substituteVariables(const QString& text, const VariableSources& sources) {
    const QLocale& locale = sources.locale;
    const QDate today = sources.now.date();
    const QTime time = sources.now.time();
    const struct {
        const char* name;
        QString value;
    } builtIns[] = {
        {"%%shortdate%%", locale.toString(today, QLocale::ShortFormat)},
        {"%%longdate%%", locale.toString(today, QLocale::LongFormat)},
        {"%%shorttime%%", time.toString(QStringLiteral("HH:mm"))},
        {"%%longtime%%", locale.toString(time, longTimeFormat(locale))},
        {"%%shortday%%", locale.dayName(today.dayOfWeek(), QLocale::ShortFormat)},
        {"%%longday%%", locale.dayName(today.dayOfWeek(), QLocale::LongFormat)},
    };
    QString s = text;
    for (const auto& builtIn : builtIns)
        s.replace(QLatin1String(builtIn.name), builtIn.value, Qt::CaseInsensitive);

    qsizetype last = -1;
    for (int round = 0; round < kMaxEnvironmentRounds && s.size() <= kMaxTranslatedLength; ++round) {
        const qsizetype p = s.indexOf(kMarker);
        if (p < 0 || p == last)
            break;
        // The closing marker is looked for after the opening one, so "%%%%" names the empty name.
        const qsizetype q = s.indexOf(kMarker, p + kMarker.size());
        const QString name = q >= 0 ? s.mid(p + kMarker.size(), q - p - kMarker.size()) : s.mid(p);
        const QString value = sources.environment ? sources.environment(name) : QString();
        if (!value.isEmpty())
            s.replace(kMarker + name + kMarker, value, Qt::CaseInsensitive);
        last = p;
    }
    return s;
}

QString translateVariables(const QString& text) {
    try {
        return substituteVariables(text, currentVariableSources());
    } catch (const std::exception&) {
        return kTranslateErrorText;
    }
}

QString Translate(const QString& text) {
    if (!text.contains(kMarker))
        return text;
    return translateVariables(text);
}

} // namespace rl
