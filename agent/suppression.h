#pragma once

#include <QString>

// The rules that hold the banner out of sight: a full-screen program in front, a marker file on
// the system drive, the machine's own address inside a range the message names.

namespace rl::agent {

/// The marker whose presence keeps the agent from showing a new message.
inline const QString kSuppressMarkerName = QStringLiteral("SuppressRunline.dat");

/// True when a program window in front covers the full height of the monitor it is on.
bool IsFullScreenAppRunning();

/// The root folder of the system drive: the SystemDrive variable when it is set, else "/".
QString systemDriveRoot();

/// True when the marker lies in the root folder of the system drive (its name in any case).
bool SuppressMarkerPresent();

/// The first address of every network adapter joined by separator; empty when none.
QString LocalIPAddresses(const QString& separator);

/// True when one of the local addresses (joined by "+") lies in one of the ranges ("first-last"
/// joined by "|"). An entry that is not two dotted addresses joined by "-" is logged and skipped.
bool LocalIPWithinSuppressedRanges(const QString& localList, const QString& ranges);

} // namespace rl::agent
