/*
 * Checks and orders the console's configuration records before they are saved. sortMessages orders
 * predefined messages by caption followed by text. siteSaveRefusal and messageSaveRefusal check
 * the fields a Site or message would be saved with; each returns the text of the first problem
 * found, or an empty text when saving may go ahead. agentInstallCommand builds the shell line that
 * sets the agent package's message-file selection and then installs the package.
 */
#include "admin/config/configrecords.h"

#include "common/agentpackage.h"
#include "common/transfers.h"

#include <utility>

namespace rl {
namespace {

// The sort key joins caption and text with no separator, so caption "ab" with text "c" ties with
// caption "a" with text "bc"; QString's comparison is case-sensitive and goes by UTF-16 code
// units.
QString key(const PredefinedMessage& message) {
    return message[MsgPartCaption] + message[MsgPartText];
}

bool startsWithNoCase(const QString& text, const char* prefix) {
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Two example locations joined as the messages join them.
QString examples(const char* first, const char* second) {
    return QLatin1Char('\'') + QLatin1String(first) + QStringLiteral("' or '") + QLatin1String(second) +
           QLatin1Char('\'');
}

} // namespace

// Sorts in place with halving gaps; a span of 0 or 1 messages gets no pass. Each gap repeats its
// passes until one makes no swap. Because the last gap is always 1, that final round is a bubble
// sort, which leaves the whole span ordered by key. Example with 5 messages: gap 2 compares rows
// 0–2 with rows 2–4, then gap 1 compares rows 0–3 with their neighbours.
void sortMessages(std::span<PredefinedMessage> messages) {
    const int count = static_cast<int>(messages.size());
    for (int gap = count / 2; gap >= 1; gap /= 2) {
        int last = count - gap - 1;
        while (last >= 0) {
            int lastSwap = -1;
            for (int row = 0; row <= last; ++row) {
                if (key(messages[row]) > key(messages[row + gap])) {
                    std::swap(messages[row], messages[row + gap]);
                    lastSwap = row;
                }
            }
            if (lastSwap < 0)
                break;
            // Everything past the last swap is already in order, so the next pass stops earlier.
            // Example: with gap 1, a last swap at row 3 limits the next pass to rows 0–2.
            last = lastSwap - gap;
        }
    }
}

bool isSharePath(const QString& location) {
    return location.startsWith(QLatin1Char('/'));
}

// The "://" must come after at least one character, so a scheme is required, and splitSiteAddress
// must find a non-empty host.
bool isSiteUrl(const QString& location) {
    return location.indexOf(QLatin1String("://")) > 0 && !splitSiteAddress(location).host.isEmpty();
}

// The name is checked first for every type. Only share, FTP and HTTP Sites have their locations
// checked. Upload is checked before download, and only the first refusal is returned.
QString siteSaveRefusal(int type, const QString& name, const QString& upload, const QString& download) {
    if (name.trimmed().isEmpty())
        return QStringLiteral(
            "Please note that the Site Name field cannot be empty.\n\nPlease enter a Site Name for "
            "this Site; this can be any text you wish");
    switch (type) {
    case SiteTypeShare:
        if (!isSharePath(upload))
            return QStringLiteral(
                       "Please note that a valid Agent MCF upload location must be entered\n\nPlease enter "
                       "a valid UNC Path to the directory that the Administrator can write this Sites "
                       "message control file - for example ") +
                   examples("/mnt/sites/london", "/srv/runline/london");
        if (!isSharePath(download))
            return QStringLiteral(
                       "Please note that a valid Agent MCF download location must be entered\n\nPlease "
                       "enter a valid UNC Path to the directory that the Agents can read this Sites message "
                       "control file - for example ") +
                   examples("/mnt/sites/london", "/srv/runline/london") +
                   QStringLiteral(
                       "\r\n\r\nIn the majority of cases, this will match the UNC path specified for the "
                       "upload location");
        return {};
    case SiteTypeFtp:
    case SiteTypeHttp:
        if (type == SiteTypeFtp &&
            (!startsWithNoCase(upload, "ftp://") || !isSiteUrl(upload) || upload.size() < 7))
            return QStringLiteral(
                       "Please note that a valid MCF Upload Location must be specified.\n\nPlease enter a "
                       "valid FTP URL that the Administrator software can upload messages to is specified "
                       "- this will often by very similar to or the same as the URL that the Agents will "
                       "download from, but prefixed with 'ftp://' instead - for example ") +
                   examples("ftp://www.example.com/runline/london", "ftp://ftp.example.com/london");
        if (type == SiteTypeHttp &&
            (!upload.toLower().endsWith(QLatin1String(".php")) || !startsWithNoCase(upload, "http://") ||
             !isSiteUrl(upload) || upload.size() < 8))
            return QStringLiteral(
                       "Please note that a valid MCF Upload Location must be specified.\n\nPlease ensure a "
                       "valid HTTP URL (including PHP script name) that the Administrator software can "
                       "post messages to is specified - for example ") +
                   examples("http://www.example.com/runline/london/receive.php",
                            "http://intranet.example.com/runline/receive.php");
        if (!startsWithNoCase(download, "http://") || !isSiteUrl(download) || download.size() < 8)
            return QStringLiteral(
                       "Please note that a valid MCF Download Location must be specified.\n\nPlease enter "
                       "a valid HTTP URL where the Agents will download this Sites message control file "
                       "from - for example ") +
                   examples("http://www.example.com/runline/london", "http://intranet.example.com/runline");
        return {};
    default:
        return {};
    }
}

// The category is checked before the message. The semicolon checks look at the untrimmed fields,
// so " ;x" passes them.
QString messageSaveRefusal(const QString& category, const QString& text) {
    if (category.trimmed().isEmpty())
        return QStringLiteral(
            "Please note that the Category field cannot be empty.\n\nPlease enter a Category for "
            "this message; this can be any text you wish");
    if (text.trimmed().isEmpty())
        return QStringLiteral(
            "Please note that the Message field cannot be empty.\n\nPlease enter some text for the "
            "Agent to display when this message is sent out");
    // The messages file takes a line that begins with ";" for a comment: the field would vanish and
    // every later message would shift by one line.
    if (category.startsWith(QLatin1Char(';')))
        return QStringLiteral(
            "Please note that the Category field cannot begin with a semicolon (;).\n\nThe "
            "messages file would take it for a comment; please begin the Category with another "
            "character");
    if (text.startsWith(QLatin1Char(';')))
        return QStringLiteral(
            "Please note that the Message field cannot begin with a semicolon (;).\n\nThe "
            "messages file would take it for a comment; please begin the Message with another "
            "character");
    return {};
}

// The printed selection line is piped into debconf-set-selections. Because of the &&, dpkg
// installs the package only when that command succeeds.
QString agentInstallCommand(const QString& downloadLocation) {
    return printLinesCommand({agentSelection(QStringLiteral("MESSAGEFILE"), QStringLiteral("string"), downloadLocation)}) +
           QStringLiteral(" | sudo debconf-set-selections && sudo dpkg -i ") + kAgentPackageFile;
}

} // namespace rl
