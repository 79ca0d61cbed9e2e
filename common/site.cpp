#include "common/site.h"

#include "common/agentprofile.h"
#include "common/transfers.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace rl {
namespace {

QString quotedWhenNeeded(const QString& field) {
    if (field.contains(QLatin1Char(',')) || field.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + field + QLatin1Char('"');
    return field;
}

// The schemes of the addresses people give the console. Another word before "://" may as well be a
// user name whose password begins with "//" ("bob://Secret42@proxy:3128").
bool isKnownScheme(QStringView word) {
    static const char* const kSchemes[] = {"http", "https", "ftp", "ftps", "sftp", "ssh", "ldap", "ldaps", "file"};
    return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                       [word](const char* scheme) { return word.compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0; });
}

bool isSchemeCharacter(QChar c) {
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
}

// Whether c may stand in a user name (a domain user "corp\\bob" too); any other character but "/" ends
// what came before it, so that a user name may begin after it.
bool isUserNameCharacter(QChar c) {
    return c.isLetterOrNumber() || QStringView(u"-._~%+!$*\\").contains(c);
}

// Whether a ":" comes in word from `from` on before any "/": the user part of an address after
// "://" holds its password's ":" there ("svn+ssh://u:pw@h"), while "a.b-c:////x@h" has none and is
// a user name followed by its password. Stops at the first ":" or "/", so searches from successive
// "://" never cover the same characters twice.
bool colonBeforeSlash(QStringView word, qsizetype from) {
    for (qsizetype i = from; i < word.size(); ++i) {
        if (word[i] == u':')
            return true;
        if (word[i] == u'/')
            return false;
    }
    return false;
}

// Where the user part of an address begins, in its first word (the part of it before a blank or
// a quote, at most up to its host's "@"): after its scheme ("http://", also when a key or another
// word is glued before it, "Proxy=http://"), after the "//" of an address without a scheme, or at
// the start. The word before "://" is a scheme when letters, digits, "+", "-" and "." make it and
// it is a known one, or a ":" follows in the user part (a user name never holds ":"); any other
// word is a user name, and what follows its ":" its password.
qsizetype userStart(QStringView word) {
    const qsizetype slashes = word.indexOf(u"//");
    if (slashes < 0)
        return 0;
    // A ":" before the "//" that is no scheme's, with no "/" before it, is a user name's: the
    // password holds the "//" ("bob:p!//x@proxy:3128").
    if (const qsizetype colon = word.first(slashes).indexOf(u':');
        colon >= 0 && colon + 1 < slashes && !word.first(colon).contains(u'/'))
        return 0;
    if (slashes == 0 || (word[slashes - 1] != u':' && !isSchemeCharacter(word[slashes - 1])))
        return slashes + 2; // "//host", also after a key ("Download=//host")
    if (word[slashes - 1] != u':')
        return 0; // inside a path
    const qsizetype schemeEnd = slashes - 1;
    qsizetype schemeStart = schemeEnd;
    while (schemeStart > 0 && isSchemeCharacter(word[schemeStart - 1]))
        --schemeStart;
    const QStringView scheme = word.sliced(schemeStart, schemeEnd - schemeStart);
    if (scheme.isEmpty() && schemeEnd > 0 && isUserNameCharacter(word[schemeEnd - 1]))
        return 0; // a user name no scheme is made of ("bob_://Secret42@proxy")
    const qsizetype afterScheme = slashes + 2;
    return scheme.isEmpty() || isKnownScheme(scheme) || colonBeforeSlash(word, afterScheme) ? afterScheme : 0;
}

using Span = TextSpan;

// Whether c may stand in a host in brackets before its zone: an IPv6 address ("2001:db8::5",
// "::ffff:1.2.3.4").
bool isBracketedAddressCharacter(QChar c) {
    return QStringView(u"0123456789abcdefABCDEF:.").contains(c);
}

// Whether c may stand in the zone of a host in brackets ("fe80::1%25eth0").
bool isZoneCharacter(QChar c) {
    return (c.unicode() < 128 && c.isLetterOrNumber()) || QStringView(u"-._~%").contains(c);
}

// Where a host in brackets that begins at from in word ends (past its "]"), when one does: a user
// name holds no "[", so after "//" a "[" begins the host ("http://[::1]:8080/x"), and the ":" in it
// and after it are no password's. Stops at the first character no such host holds, so a search from
// a "//" never runs past the next "/".
std::optional<qsizetype> bracketedHostEnd(QStringView word, qsizetype from) {
    if (from >= word.size() || word[from] != u'[')
        return std::nullopt;
    bool zone = false;
    for (qsizetype i = from + 1; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c == u']')
            return i + 1;
        if (c == u'%')
            zone = true;
        else if (!(zone ? isZoneCharacter(c) : isBracketedAddressCharacter(c)))
            return std::nullopt;
    }
    return std::nullopt;
}

// Where a host in brackets that begins at from in word ends with its port, or from when none begins
// there: after "//" or after a user name's "@", nothing of such a host is a user's or a password's.
qsizetype pastBracketedHost(QStringView word, qsizetype from) {
    const auto hostEnd = bracketedHostEnd(word, from);
    if (!hostEnd)
        return from;
    qsizetype end = *hostEnd;
    if (end + 1 < word.size() && word[end] == u':' && word[end + 1].isDigit()) {
        end += 2;
        while (end < word.size() && word[end].isDigit())
            ++end;
    }
    return end;
}

// Where the password of an address begins in word, its first word (up to its last possible "@" at
// most): the first ":" of its user part when no "/" comes before it, and whether a "//" stands
// before the user part (a scheme or "//host"). A user name holds no ":" and no "/"; the password
// after the ":" may hold anything ("/", "@", blanks and quotes too).
struct PasswordStart {
    qsizetype colon;
    bool afterSlashes;
};

std::optional<PasswordStart> passwordStart(QStringView word) {
    const qsizetype start = userStart(word);
    if (start > 0 && bracketedHostEnd(word, start))
        return std::nullopt;
    for (qsizetype i = start; i < word.size() && word[i] != u'/'; ++i) {
        if (word[i] == u'@')
            i = pastBracketedHost(word, i + 1) - 1;
        else if (word[i] == u':')
            return PasswordStart{i, start > 0};
    }
    return std::nullopt;
}

// Whether a word may begin an address of its own: it holds a ":" before any "@" (a word like
// "c@proxy:3128" is the end of an address whose password held a blank or a quote).
// A word that begins with ":" (":b@proxy") is the rest of a password that held a blank.
bool beginsAddress(QStringView word) {
    const qsizetype colon = word.indexOf(u':');
    const qsizetype at = word.indexOf(u'@');
    return colon > 0 && (at < 0 || colon < at);
}

bool startsAddress(QChar before) {
    return before == u' ' || before == u'\t' || before == u'\'' || before == u'"';
}

// The words of a text that may begin an address (at the start, after a blank or after a quote;
// a field of the settings or the Sites is one word), and how far an address may run. Where an
// address in a free text ends cannot be known: its password may hold blanks, quotes, ":", "/", "@"
// and what looks like the next address. One with "//" (a scheme, "//host") is taken to run to the
// text's last "@": its password is never cut short, at the cost of the text between it and a
// later address. One without is taken to run to the next word after a blank that holds a ":"
// before any "@" of its own (another address), so a password of it that holds a blank may be cut
// short.
class AddressWords {
public:
    AddressWords(QStringView text, bool wholeField) : size_(text.size()), lastAt_(size_ + 1, -1) {
        for (qsizetype i = 0; i < size_; ++i)
            if (i == 0 || (!wholeField && startsAddress(text[i - 1])))
                starts_ << i;
        ends_.resize(starts_.size(), size_);
        // A quote ends no address here: only a blank might stand between a password and its "@".
        qsizetype runEnd = size_;
        for (qsizetype n = starts_.size() - 2; n >= 0; --n) {
            const qsizetype next = starts_[n + 1];
            const bool afterBlank = text[next - 1] == u' ' || text[next - 1] == u'\t';
            ends_[n] = afterBlank && beginsAddress(text.sliced(next, runEnd - next)) ? next : ends_[n + 1];
            if (afterBlank)
                runEnd = next;
        }
        for (qsizetype i = 0; i < size_; ++i)
            lastAt_[i + 1] = text[i] == u'@' ? i : lastAt_[i];
    }
    qsizetype count() const { return starts_.size(); }
    qsizetype start(qsizetype n) const { return starts_[n]; }
    qsizetype end(qsizetype n) const { return n + 1 < starts_.size() ? starts_[n + 1] : size_; }
    /// The last "@" an address without "//" beginning in word n may reach, -1 for none.
    qsizetype lastAt(qsizetype n) const { return lastAt_[ends_[n]]; }
    /// The last "@" of the text, -1 for none.
    qsizetype lastAt() const { return lastAt_[size_]; }

private:
    qsizetype size_;
    QList<qsizetype> starts_;
    QList<qsizetype> ends_;
    QList<qsizetype> lastAt_;
};

// The password span of the address that begins at start in word n: from its password's ":" to
// its host's "@", the last one the address may reach.
std::optional<Span> passwordSpanAt(QStringView text, const AddressWords& words, qsizetype n, qsizetype start) {
    const qsizetype last = words.lastAt();
    if (last < start)
        return std::nullopt;
    const auto begin = passwordStart(text.sliced(start, std::min(words.end(n), last) - start));
    if (!begin)
        return std::nullopt;
    const qsizetype colon = start + begin->colon;
    const qsizetype at = begin->afterSlashes ? last : words.lastAt(n);
    if (at < colon)
        return std::nullopt;
    return Span{colon, at};
}

// The first pass: the password of each address that begins a word. A word inside the password
// of an address before it is read too: that password may have been taken to end at an "@" of a
// later address's user part ("note: //bob@corp:pa ss@h"), whose own password runs on past it.
QList<Span> wordAddressSpans(QStringView text, const AddressWords& words) {
    QList<Span> spans;
    for (qsizetype n = 0; n < words.count(); ++n)
        if (const auto span = passwordSpanAt(text, words, n, words.start(n)))
            spans << *span;
    return spans;
}

// An address inside the word of another (a query's "?to=ftp://bob:pw@host", a list
// "http://a/x;ftp://bob:pw@host", "http://a/x;//bob:pw@host") is taken by the first pass for a
// part of the first one, which has no password of its own: each address that begins with a scheme,
// or with "//" after a character that ends a word of a path, loses its password too, wherever it
// begins, and its password reaches as far as that of an address beginning its word would
// ("http://a/x;ftp://bob:pa ss@h"). One pass: every search from a "//" stops at the next ":" or
// "/", so at the next "//" at the latest.
QList<Span> nestedAddressSpans(QStringView text, const AddressWords& words) {
    QList<Span> spans;
    const qsizetype last = words.lastAt();
    qsizetype n = 0;
    for (qsizetype from = 0;;) {
        const qsizetype slashes = text.indexOf(u"//", from);
        if (slashes < 0 || last < slashes)
            return spans;
        from = slashes + 2;
        // At a word's start the first pass has the address; after a letter or a "/" the "//" is a path's.
        const QChar before = slashes > 0 ? text[slashes - 1] : QChar(u' ');
        if (startsAddress(before) || before == u'/' || isSchemeCharacter(before))
            continue;
        const qsizetype mark = before == u':' ? slashes - 1 : slashes;
        qsizetype start = mark;
        while (start > 0 && isSchemeCharacter(text[start - 1]))
            --start;
        if (before == u':' && start == mark)
            continue;
        while (n + 1 < words.count() && words.start(n + 1) <= mark)
            ++n;
        // A word before "://" that is no scheme is a user name, whose address is the first pass's.
        if (userStart(text.sliced(start, std::min(words.end(n), last) - start)) == 0)
            continue;
        if (const auto span = passwordSpanAt(text, words, n, start)) {
            spans << *span;
            from = span->second;
        }
    }
}

// The span of the password in a word (a run of characters without blanks and line breaks) whose
// address the passes before could not find because it is glued to what comes before it
// ("/etc/x;bob:pw@proxy", "see=/x,bob:pw@proxy", a line before ending in a path): from the first
// ":" of a user name, which begins after any character that cannot stand in one (or after "//")
// and holds no "/", to the word's last "@". A ":" before "//" is a scheme's when a known scheme
// stands before it, none does ("://host") or a ":" follows in the user part before any "/", as at
// the start of an address.
std::optional<Span> gluedPasswordSpan(QStringView word) {
    const qsizetype at = word.lastIndexOf(u'@');
    if (at < 0)
        return std::nullopt;
    const QStringView head = word.first(at);
    qsizetype userBegin = 0;
    bool clean = true; // no "/" since userBegin
    for (qsizetype i = 0; i < at; ++i) {
        const QChar c = word[i];
        const bool slashes = word.sliced(i).startsWith(u"//");
        if (c == u':') {
            const bool beforeSlashes = word.sliced(i + 1).startsWith(u"//");
            if (beforeSlashes && (i == userBegin || isKnownScheme(word.sliced(userBegin, i - userBegin)) ||
                                  colonBeforeSlash(head, i + 3))) {
                userBegin = pastBracketedHost(head, i + 3);
                clean = true;
                i = userBegin - 1;
            } else if (clean) {
                return Span{i, at};
            }
        } else if (slashes) {
            userBegin = pastBracketedHost(head, i + 2);
            clean = true;
            i = userBegin - 1;
        } else if (c == u'/') {
            clean = false;
        } else if (c == u'@') {
            userBegin = pastBracketedHost(head, i + 1);
            clean = true;
            i = userBegin - 1;
        } else if (!isUserNameCharacter(c)) {
            userBegin = i + 1;
            clean = true;
        }
    }
    return std::nullopt;
}

// The last sweep: in each run of characters without blanks (a line break is one; a field is one
// run whole), the password of a "user:password@host" the passes before did not see.
QList<Span> gluedAddressSpans(QStringView text, bool wholeField) {
    if (wholeField) {
        const auto span = gluedPasswordSpan(text);
        return span ? QList<Span>{*span} : QList<Span>{};
    }
    QList<Span> spans;
    for (qsizetype start = 0; start < text.size();) {
        if (text[start].isSpace()) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        if (const auto span = gluedPasswordSpan(text.sliced(start, end - start)))
            spans << Span{start + span->first, start + span->second};
        start = end;
    }
    return spans;
}

} // namespace

QList<TextSpan> urlPasswordSpans(QStringView text, AddressText kind) {
    // Each pass reads the text as it stands: what one pass takes away never hides an address from
    // another.
    const bool wholeField = kind == AddressText::Field;
    const AddressWords words(text, wholeField);
    QList<Span> spans = wordAddressSpans(text, words);
    spans += nestedAddressSpans(text, words);
    spans += gluedAddressSpans(text, wholeField);
    return spans;
}

ShownText::ShownText(QStringView text, const QList<TextSpan>& hidden) : text_(text), depth_(text.size() + 1, 0) {
    for (const auto& [from, to] : hidden) {
        ++depth_[from];
        --depth_[to];
    }
    for (qsizetype i = 1; i < depth_.size(); ++i)
        depth_[i] += depth_[i - 1];
}

QString ShownText::part(TextSpan span) const {
    QString shown;
    qsizetype run = span.first;
    for (qsizetype i = span.first; i < span.second; ++i) {
        if (depth_[i] == 0)
            continue;
        shown += text_.sliced(run, i - run);
        run = i + 1;
    }
    shown += text_.sliced(run, span.second - run);
    return shown;
}

Site Site::vacant() {
    // Literals rather than file-scope constants: the Site table is built during static
    // initialisation, before constants of this file are guaranteed to exist.
    return Site{QStringLiteral("-"), {}, QStringLiteral("INACTIVE"), QStringLiteral("0"), {}, {}, {}, {}};
}

Site Site::vacantRecord() {
    Site site = vacant();
    site.AgentProfile = kDefaultProfileFile;
    return site;
}

QStringList Site::fields() const {
    return {Name, DownloadLocation, Status, DownloadType, UserID, Password, UploadLocation, AgentProfile};
}

Site Site::fromFields(const QStringList& fields) {
    const auto at = [&fields](int i) { return i < fields.size() ? fields[i] : QString(); };
    return Site{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
}

bool Site::isLive() const {
    return Status != QLatin1String("INACTIVE") && Status != QLatin1String("IGNORED");
}

bool Site::isFreeSlot() const {
    // A Site the administrator saved always has its locations: a "-" of theirs is a name.
    return Name == QLatin1String("-") &&
           Status.compare(QLatin1String("INACTIVE"), Qt::CaseInsensitive) == 0 &&
           DownloadLocation.isEmpty() && UploadLocation.isEmpty();
}

QString siteFileLine(const Site& site) {
    return listFileLine(site.fields());
}

QString listFileLine(const QStringList& fields) {
    QStringList out;
    for (const QString& field : fields)
        out << quotedWhenNeeded(field);
    return out.join(QLatin1Char(','));
}

QString fileInLocation(const QString& location, const QString& name) {
    QString folder = location;
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder + QLatin1Char('/') + name;
}

QString withoutUrlPassword(const QString& location) {
    const QList<TextSpan> spans = urlPasswordSpans(location, AddressText::Field);
    return spans.isEmpty() ? location : ShownText(location, spans).whole();
}

QString textWithoutUrlPasswords(const QString& text) {
    const QList<TextSpan> spans = urlPasswordSpans(text, AddressText::FreeText);
    return spans.isEmpty() ? text : ShownText(text, spans).whole();
}

} // namespace rl
