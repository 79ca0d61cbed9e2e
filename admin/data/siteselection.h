#pragma once

#include "common/agentprofile.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Saved Site selections ("SS" + six digits + ".def" in the all-users data folder): two fixed
// records of 99 bytes, the description padded with blanks, then one flag byte per Site slot
// (1 = ticked) and zeros. And the six selections the load dialog computes from the Sites' state.

namespace rl {

inline constexpr int kSelectionSlots = 42;
inline constexpr int kSelectionRecordBytes = 99;
inline constexpr int kSelectionFileBytes = 2 * kSelectionRecordBytes;
/// The load dialog's list holds the six dynamic entries and at most this many saved selections.
inline constexpr int kDynamicSelectionCount = 6;
inline constexpr int kMaxSavedSelections = 100 - kDynamicSelectionCount;

using SlotFlags = std::array<bool, kSelectionSlots>;

struct SiteSelection {
    QString description;
    SlotFlags ticked{};
};

/// The file's 198 bytes. A description longer than 99 bytes is cut (never inside a character).
QByteArray siteSelectionBytes(const QString& description, const SlotFlags& ticked);
/// The selection a file holds; nothing unless it is exactly 198 bytes. The description loses its
/// trailing blanks.
std::optional<SiteSelection> parseSiteSelection(const QByteArray& bytes);

struct SavedSelectionEntry {
    QString fileName; ///< the name in the folder
    QString description;
};
/// The saved selections of a folder, by file name: files "SS*.def" (any case) of exactly 198
/// bytes, at most kMaxSavedSelections. Files that cannot be read are left out.
QList<SavedSelectionEntry> listSavedSelections(const QString& folder);

/// A new name "SS" + six random digits + ".def" that no file of the folder has yet.
QString newSelectionFileName(const QString& folder);

/// Writes a new selection file into the folder and returns its name. Throws RunlineError when
/// the file cannot be written (nothing is left behind then).
QString saveSiteSelection(const QString& folder, const QString& description, const SlotFlags& ticked);
/// Reads a selection file. Throws RunlineError when it cannot be read or is not 198 bytes long.
SiteSelection loadSiteSelection(const QString& path);

/// The dynamic entries, in list order.
QStringList dynamicSelectionEntries();

/// Whether dynamic entry `entry` (0 to 5) picks a Site whose status indicator shows `fill` and
/// whose status letter is `letter`; the message colours are the loaded profile's backgrounds.
bool dynamicSelectionRule(int entry, const QColor& fill, const QString& letter,
                          const AgentSettingsRecord& settings);

} // namespace rl
