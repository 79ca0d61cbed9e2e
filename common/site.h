#pragma once

#include "common/textfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace rl {

/// The Sites file in the all-users data folder.
inline const QString kSitesFileName = QStringLiteral("RunlineSites.ini");
/// Fields of one Site record, in file order.
inline constexpr int kSiteFieldCount = 8;

/// One Site: a place the console writes a message file to and a group of agents reads it from.
/// Eight text fields, in the order the Sites file holds them.
struct Site {
    QString Name;
    /// Where the Site's agents (and the console's read-back) find the message file: a share
    /// folder or an http:// folder.
    QString DownloadLocation;
    /// "ACTIVE" (upper-cased when read), "INACTIVE", or "IGNORED" in memory only.
    QString Status;
    /// "0" for a share Site; any other number for a Site read over HTTP.
    QString DownloadType;
    QString UserID;
    /// Scrambled with the Site's slot index as key offset.
    QString Password;
    /// "ftp://..." or "http:/..." delivers there; anything else means a share Site.
    QString UploadLocation;
    /// "AC" + six digits + ".def".
    QString AgentProfile;

    bool operator==(const Site&) const = default;

    /// A vacant slot as the console holds it: "-", INACTIVE, type "0", no profile.
    static Site vacant();
    /// A vacant slot as the configuration editor writes it: as vacant(), with the default profile.
    static Site vacantRecord();

    /// The fields in file order. fromFields takes them in that order; missing fields are empty and
    /// fields past the eighth are ignored.
    QStringList fields() const;
    static Site fromFields(const QStringList& fields);

    /// Every status other than INACTIVE and IGNORED counts as live.
    bool isLive() const;
    /// A free slot as the Sites file marks one: the name "-", INACTIVE (any case), no location.
    bool isFreeSlot() const;
};

/// One line of the Sites file: the eight fields joined by ",". A field that holds a comma or
/// begins with a double quote is written between double quotes, so that the reader gets it back
/// whole; every other field is written as it stands.
QString siteFileLine(const Site& site);
/// The same for any number of fields.
QString listFileLine(const QStringList& fields);

/// A file in a Site's folder or at its web address: the location without the "/" it may end with
/// (nor "\", which the share readers take as one too), then one "/" and the name. An address copied
/// with its last "/" (".../london/") names the same folder as one without it: the same file.
QString fileInLocation(const QString& location, const QString& name);

/// How a text that may hold addresses is read: as a field that holds one address (a Site's
/// location, a setting's value), or as a free text (a trace line, a command line).
enum class AddressText { Field, FreeText };

/// Where the passwords of the addresses in a text lie, as withoutUrlPassword (a field) and
/// textWithoutUrlPasswords (a free text) find them: spans in no order, which may overlap. For a
/// copy that must also lose what other rules find in the same text.
QList<TextSpan> urlPasswordSpans(QStringView text, AddressText kind);

/// The characters of a text that spans hidden in it leave (in any order, overlapping or not): of
/// the whole text, or of a part of it. Each character is looked at once, however much the spans
/// overlap (every password of a free text may run to its last "@"). The text must outlive it.
class ShownText {
public:
    ShownText(QStringView text, const QList<TextSpan>& hidden);
    QString part(TextSpan span) const;
    QString whole() const { return part({0, text_.size()}); }

private:
    QStringView text_;
    QList<int> depth_; // how many spans cover each character
};

/// A field that holds an address (a Site's location, a setting's value) without the password it
/// may carry, with a scheme or without ("ftp://user:secret@host/dir" becomes "ftp://user@host/dir",
/// "user:secret@proxy:3128" becomes "user@proxy:3128"), also that of a further address inside it
/// ("http://a/x;ftp://bob:pa ss@h"). The password is taken to run from the first ":" of the user
/// part, when no "/" comes before it, to the last "@" of the field, whatever it holds between
/// ("/", "@", blanks and quotes included): a little more than the password goes when the path
/// holds "@", but no password is ever left. After "//" a "[" begins a host in brackets, never a user
/// name ("http://[::1]:8080/x" has none). For every address that is traced or leaves this computer.
QString withoutUrlPassword(const QString& location);

/// A text (a trace line, a command line) without the passwords of the addresses in it, by the same
/// passes as a field, the text's words taking the place of the field. Where an address in a text
/// ends cannot be known: the password of one with "//" (a scheme, "//host") is taken to run to the
/// text's last "@", so it is never left, at the cost of the text between it and a later address.
/// An address without "//" whose password holds a blank may keep part of it, as it cannot be told
/// from the text around it.
QString textWithoutUrlPasswords(const QString& text);

} // namespace rl
