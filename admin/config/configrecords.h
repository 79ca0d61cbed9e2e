#pragma once

#include "common/agentpackage.h"
#include "common/predefinedmessage.h"

#include <QString>

#include <span>

// What the configuration dialog decides about its records without a widget: the order of the
// predefined messages, the checks of a Site's locations and of a message's fields, and the command
// that installs the agent for a Site by hand.

namespace rl {

/// Site location types, as the Sites file stores them and the type list shows them.
enum SiteType : int { SiteTypeShare = 0, SiteTypeFtp = 1, SiteTypeHttp = 2 };

/// Orders the messages by category + text, character code by character code (upper case before
/// lower case): the Shell sort the messages file has always been written in.
void sortMessages(std::span<PredefinedMessage> messages);

/// A share Site's location: a folder this computer reaches as an absolute path (a mounted share
/// such as /mnt/sites/london). A drive path or a relative one is not.
bool isSharePath(const QString& location);
/// An address with a scheme and a server, taken apart by the same helper as the transfers use (a
/// port or a user in it is fine).
bool isSiteUrl(const QString& location);

/// The first refusal of a Site's Save for these values, in the order the checks run (name, then
/// upload, then download location by type); empty when the Site can be stored. A type other than
/// 0, 1 or 2 is checked for its name only.
QString siteSaveRefusal(int type, const QString& name, const QString& upload, const QString& download);

/// The refusal of a message's Save, empty when it can be stored: an empty category or text, or a
/// category or text that the messages file would take for a comment line.
QString messageSaveRefusal(const QString& category, const QString& text);

/// The shell command that installs the agent by hand on a Linux computer for a Site whose agents
/// read their message file at downloadLocation: the location preseeded through debconf, then the
/// package installed with dpkg, both as root. The package's names are common/agentpackage.h.
QString agentInstallCommand(const QString& downloadLocation);

} // namespace rl
