#pragma once

// Pieces the transfers of both programs (transfers.cpp) and the console's own transfers
// (consoletransfers.cpp) share. Not for use elsewhere.

#include "common/errors.h"
#include "common/textfile.h"
#include "common/transfers.h"

#include <QString>

#include <exception>

namespace rl::transferdetail {

/// The most a transfer fetches, and the largest file an HTTP upload sends.
inline constexpr qsizetype kMaxTransferBytes = 2048;

inline QString failedWarning(const QString& call, quint32 code) {
    return QStringLiteral("WARNING: ") + call + QStringLiteral(" failed, LastDLLError =") + QString::number(code);
}

inline void warn(const InternetContext& context, const QString& line) {
    if (context.warn)
        context.warn(line);
}

inline void warnDeadline(const InternetContext& context, const QString& call, int deadlineReachedMs) {
    if (deadlineReachedMs > 0)
        warn(context, deadlineWarning(call, deadlineReachedMs));
}

inline QString errorNumberText(const std::exception& e, int& number) {
    if (const auto* r = dynamic_cast<const RunlineError*>(&e)) {
        number = r->number();
        return r->description();
    }
    number = ErrInvalidCall;
    return QString::fromLocal8Bit(e.what());
}

} // namespace rl::transferdetail
