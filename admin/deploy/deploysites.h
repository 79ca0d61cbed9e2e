#pragma once

#include "admin/deploy/remotesteps.h"
#include "common/site.h"

#include <QList>
#include <QString>
#include <QVector>

namespace rl {

/// The Site part of the wizard: every share Site of the Sites file (the CHECK report names an
/// installed agent's Site from all of them) and which of them the Site list offers.
struct SiteChoices {
    /// Share Sites (location type "0"), in file order, active or not.
    QVector<DeploySite> sites;
    /// Indexes into sites of the offered ones: status "active" in any case and a download folder.
    QVector<int> offered;
};

SiteChoices siteChoicesFrom(const QList<Site>& records);

/// A Site list entry: name, two blanks, a hyphen, two blanks, download folder.
QString siteEntryText(const DeploySite& site);

/// The Site line of pages 0 to 3 for a chosen entry: only the part of the entry before its first
/// "  -  " is taken as the name.
QString chosenSiteLine(const QString& entryText);

/// The poll-rate box's text held to 1..60 by its leading number (no number counts as 0): below 1
/// becomes "1", above 60 "60", anything else stays as it was typed.
QString checkedPollRateText(const QString& text);

/// The poll rate the agent is given for the box's text: its leading number held to 1..60.
int pollRateOf(const QString& text);

} // namespace rl
