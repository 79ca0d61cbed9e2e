#include "admin/deploy/directorycache.h"

#include "common/errors.h"
#include "common/numbers.h"
#include "common/textfile.h"

#include <QLocale>

#include <algorithm>

namespace rl {
namespace {

QString quoted(QString text) {
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString fileSafe(QString name) {
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            c = QLatin1Char('_');
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        name.fill(QLatin1Char('_'));
    return name;
}

// Free-format reading of the files: fields separated by commas or line ends; blanks around an
// unquoted field dropped; a quoted field runs to its closing quote (commas and line ends inside
// belong to it, a doubled quote is one quote) and what follows it up to the next separator is
// dropped. Each read takes the fields it asks for.
class FieldReader {
public:
    explicit FieldReader(QString text) : text_(std::move(text)) {}

    // Skips line ends and blank lines between records; true when nothing but them is left.
    bool atEnd() {
        while (pos_ < text_.size() && (text_[pos_].isSpace()))
            ++pos_;
        return pos_ >= text_.size();
    }

    QString field() {
        if (pos_ >= text_.size())
            throw RunlineError(ErrInputPastEnd);
        while (pos_ < text_.size() && (text_[pos_] == QLatin1Char(' ') || text_[pos_] == QLatin1Char('\t')))
            ++pos_;
        QString value;
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('"')) {
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size())
                    throw RunlineError(ErrInputPastEnd); // a quote never closed: a cut file
                const QChar c = text_[pos_++];
                if (c != QLatin1Char('"')) {
                    value += c;
                } else if (pos_ < text_.size() && text_[pos_] == QLatin1Char('"')) {
                    value += c;
                    ++pos_;
                } else {
                    break;
                }
            }
            while (pos_ < text_.size() && !separator(text_[pos_]))
                ++pos_;
        } else {
            while (pos_ < text_.size() && !separator(text_[pos_]))
                value += text_[pos_++];
            value = value.trimmed();
        }
        skipSeparator();
        return value;
    }

    qint32 number() {
        const QString text = field();
        bool ok = false;
        const qint32 value = text.toInt(&ok);
        if (!ok)
            throw RunlineError(ErrTypeMismatch);
        return value;
    }

    // Characters not yet read.
    qsizetype remaining() const { return text_.size() - pos_; }

    // The rest of the current line (the header, read and ignored).
    void skipLine() {
        while (pos_ < text_.size() && !lineEnd(text_[pos_]))
            ++pos_;
        skipSeparator();
    }

private:
    static bool lineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }
    static bool separator(QChar c) { return c == QLatin1Char(',') || lineEnd(c); }
    void skipSeparator() {
        if (pos_ >= text_.size())
            return;
        if (text_[pos_] == QLatin1Char(',')) {
            ++pos_;
        } else if (text_[pos_] == QLatin1Char('\r')) {
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] == QLatin1Char('\n'))
                ++pos_;
        } else if (text_[pos_] == QLatin1Char('\n')) {
            ++pos_;
        }
    }

    QString text_;
    qsizetype pos_ = 0;
};

// Reads records until the end, checking them against the count announced in line 2.
template <typename Record, typename ReadOne>
QList<Record> readRecords(FieldReader& reader, qint32 announced, qsizetype minimumChars, ReadOne readOne) {
    if (announced < 0)
        throw RunlineError(ErrInvalidCall);
    QList<Record> records;
    records.reserve(cacheRecordsToReserve(announced, reader.remaining(), minimumChars));
    while (!reader.atEnd()) {
        if (records.size() >= announced)
            throw RunlineError(ErrInvalidCall, QStringLiteral("More records than the cache announces"));
        records << readOne();
    }
    if (records.size() != announced)
        throw RunlineError(ErrInputPastEnd);
    return records;
}

// The text of a cache file, read no further than a cache may go: a file of gigabytes (a damaged
// one, or anything else in its place) costs no more than the largest cache.
QString cacheText(const QString& path) {
    const QByteArray bytes = readFileBytes(path, kMaxDirectoryCacheBytes + 1);
    if (bytes.size() > kMaxDirectoryCacheBytes)
        throw RunlineError(ErrDeviceIO, QStringLiteral("The cache file is larger than ") +
                                            QString::number(kMaxDirectoryCacheBytes / (1024 * 1024)) +
                                            QStringLiteral(" MB, too large to be a cache"));
    return decodeText(bytes);
}

} // namespace

QString treeCachePath(const QString& folder, const QString& netbiosName) {
    return folder + QLatin1Char('/') + fileSafe(netbiosName) + QStringLiteral(".TreeCache");
}

QString computerCachePath(const QString& folder, const QString& netbiosName) {
    return folder + QLatin1Char('/') + fileSafe(netbiosName) + QStringLiteral(".ComputerCache");
}

qsizetype cacheRecordsToReserve(qint32 announced, qsizetype charsLeft, qsizetype minimumChars) {
    const qsizetype fits = std::max<qsizetype>(charsLeft, 0) / std::max<qsizetype>(minimumChars, 1) + 1;
    return std::min<qsizetype>(std::max<qint32>(announced, 0), fits);
}

QString cacheDateText(const QDate& date) {
    return QLocale().toString(date, QLocale::ShortFormat);
}

QDate cacheDate(const QString& text) {
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate date = locale.toDate(text.trimmed(), format);
    // The same format with the other year length: a file written under a neighbouring setting.
    if (!date.isValid() && format.contains(QStringLiteral("yyyy")))
        date = locale.toDate(text.trimmed(), QString(format).replace(QStringLiteral("yyyy"), QStringLiteral("yy")));
    else if (!date.isValid() && format.contains(QStringLiteral("yy")))
        date = locale.toDate(text.trimmed(), QString(format).replace(QStringLiteral("yy"), QStringLiteral("yyyy")));
    if (!date.isValid())
        date = QDate::fromString(text.trimmed(), Qt::ISODate);
    // A short format with a two-digit year reads as the 1900s.
    if (date.isValid() && date.year() < 1970)
        date = date.addYears(100);
    return date;
}

QStringList treeCacheLines(const DirectoryModel& model, bool includeSystemOUs, const QDate& today) {
    QStringList lines{kTreeCacheHeader, cacheDateText(today) + QLatin1Char(',') + Str(model.OUCount()),
                      Str(includeSystemOUs ? 1 : 0) + QLatin1Char(' ')};
    for (int i = 1; i <= model.OUCount(); ++i) {
        const OURecord& r = model.OUList[i];
        lines << Str(r.computerCount) + QLatin1Char(',') + quoted(r.key) + QLatin1Char(',') + quoted(r.countText) +
                     QLatin1Char(',') + quoted(r.parentKey) + QLatin1Char(',') + quoted(r.name) + QLatin1Char(',') +
                     Str(r.childOUCount) + QLatin1Char(',') + Str(r.childComputerCount);
    }
    return lines;
}

QStringList computerCacheLines(const DirectoryModel& model, const QDate& today) {
    QStringList lines{kComputerCacheHeader, cacheDateText(today) + QLatin1Char(',') + Str(model.ComputerCount())};
    for (int i = 1; i <= model.ComputerCount(); ++i) {
        const ComputerRecord& r = model.ComputerList[i];
        lines << quoted(r.name) + QLatin1Char(',') + quoted(r.ouKey) + QLatin1Char(',') + quoted(r.operatingSystem);
    }
    return lines;
}

TreeCache readTreeCache(const QString& path) {
    FieldReader reader(cacheText(path));
    reader.skipLine();
    TreeCache cache;
    cache.date = cacheDate(reader.field());
    const qint32 count = reader.number();
    cache.includeSystemOUs = reader.number() != 0;
    // "0,,,,,0,0": two numbers, four empty texts and their commas.
    cache.ous = readRecords<OURecord>(reader, count, 9, [&reader] {
        OURecord r;
        r.computerCount = reader.number();
        r.key = reader.field();
        r.countText = reader.field();
        r.parentKey = reader.field();
        r.name = reader.field();
        r.childOUCount = reader.number();
        r.childComputerCount = reader.number();
        return r;
    });
    if (cache.ous.isEmpty())
        throw RunlineError(ErrInputPastEnd); // not even the domain root
    return cache;
}

ComputerCache readComputerCache(const QString& path) {
    FieldReader reader(cacheText(path));
    reader.skipLine();
    ComputerCache cache;
    cache.date = cacheDate(reader.field());
    const qint32 count = reader.number();
    // ",,": three empty texts.
    cache.computers = readRecords<ComputerRecord>(reader, count, 2, [&reader] {
        ComputerRecord r;
        r.name = reader.field();
        r.ouKey = reader.field();
        r.operatingSystem = reader.field();
        return r;
    });
    return cache;
}

} // namespace rl
