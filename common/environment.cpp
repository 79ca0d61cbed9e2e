/*
 * Looks up an environment variable by its exact name first, then by the first name in key order
 * that matches ignoring case. For an empty USERNAME or COMPUTERNAME it falls back to the
 * platform's login or host name.
 */
#include "common/environment.h"

#include "platform/identity.h"

#include <QProcessEnvironment>

namespace rl {

QString Environ(const QString& name) {
    if (name.isEmpty())
        return {};
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString value = environment.value(name);
    // A variable set to the empty text under the exact name stops the case-insensitive search.
    if (value.isEmpty() && !environment.contains(name)) {
        const QStringList names = environment.keys();
        for (const QString& candidate : names) {
            if (candidate.compare(name, Qt::CaseInsensitive) == 0) {
                value = environment.value(candidate);
                break;
            }
        }
    }
    if (value.isEmpty()) {
        if (name.compare(QLatin1String("USERNAME"), Qt::CaseInsensitive) == 0)
            return platform::loginName();
        if (name.compare(QLatin1String("COMPUTERNAME"), Qt::CaseInsensitive) == 0)
            return platform::hostName();
    }
    return value;
}

} // namespace rl
