#pragma once

#include <QString>

namespace platform {

/// The machine-wide application-data folder (all users). RUNLINE_COMMON_APPDATA overrides it;
/// otherwise /var/lib. Created when missing. Returns an empty string when it cannot be had,
/// which callers treat as "the shell query failed".
QString commonAppDataFolder();

/// Where the machine-wide application-data folder is (RUNLINE_COMMON_APPDATA, else /var/lib),
/// whether or not it exists.
QString commonAppDataBase();

/// True when path is a folder that this account may create and replace files in.
bool isWritableFolder(const QString& path);

/// The current user's local application-data folder. RUNLINE_LOCAL_APPDATA overrides it;
/// otherwise $XDG_DATA_HOME, else ~/.local/share. Created when missing; empty when it cannot be had.
QString localAppDataFolder();

/// The folder that holds the running program (the fallback data folder).
QString programFolder();

/// The current user's desktop folder, where the console leaves its configuration backups.
/// RUNLINE_DESKTOP overrides it (for tests); otherwise the desktop of the user's XDG settings.
/// Created when missing; empty when it cannot be had.
QString desktopFolder();

/// The folder for temporary files (the agent's HTTP cache lives there).
QString tempFolder();

} // namespace platform
