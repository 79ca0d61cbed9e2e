#include "admin/deploy/agenttexts.h"

#include "common/numbers.h"

#include <QByteArray>

namespace rl {

namespace {
const QString kPackage = QStringLiteral("runline-agent");
}

QString shellQuote(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::optional<QString> installableSiteFolder(const QString& folder) {
    QString cleaned = folder;
    while (cleaned.endsWith(QLatin1Char('\\')) || cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    if (cleaned.isEmpty() || cleaned.contains(QLatin1Char('"')) || cleaned.contains(QLatin1Char('\n')) ||
        cleaned.contains(QLatin1Char('\r')))
        return std::nullopt;
    return cleaned;
}

QStringList agentSelections(const QString& siteFolder, int pollRate, bool debug, bool launchAgent) {
    const auto line = [](const QString& question, const QString& type, const QString& value) {
        return kPackage + QLatin1Char(' ') + kPackage + QLatin1Char('/') + question + QLatin1Char(' ') +
               type + QLatin1Char(' ') + value;
    };
    const auto boolean = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return {line(QStringLiteral("MESSAGEFILE"), QStringLiteral("string"), siteFolder),
            line(QStringLiteral("POLLRATE"), QStringLiteral("string"), QString::number(pollRate)),
            line(QStringLiteral("DEBUG"), QStringLiteral("boolean"), boolean(debug)),
            line(QStringLiteral("LAUNCHAGENT"), QStringLiteral("boolean"), boolean(launchAgent))};
}

namespace {

// The key-file escapes of a string value: \s \n \t \r \\.
QString unescapeKeyValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += next;
            break;
        }
    }
    return out;
}

struct ExecWord {
    QString text;
    bool quoted = false;
};

QList<ExecWord> execWords(const QString& exec) {
    QList<ExecWord> words;
    ExecWord word;
    bool inWord = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word.text += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                word.text += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word = ExecWord();
            inWord = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inWord = true;
            word.quoted = true;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    for (ExecWord& w : words)
        w.text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return words;
}

} // namespace

QStringList execArguments(const QString& exec) {
    QStringList arguments;
    for (const ExecWord& word : execWords(exec))
        arguments << word.text;
    return arguments;
}

QString runValueFromDesktopEntry(const QByteArray& entry) {
    bool inGroup = false;
    for (const QByteArray& raw : entry.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed() != QStringLiteral("Exec"))
            continue;
        const QList<ExecWord> words = execWords(unescapeKeyValue(line.mid(equals + 1).trimmed()));
        if (words.isEmpty())
            return {};
        QString value = words.first().quoted ? QLatin1Char('"') + words.first().text + QLatin1Char('"')
                                             : words.first().text;
        for (qsizetype i = 1; i < words.size(); ++i)
            value += QLatin1Char(' ') + words.at(i).text;
        return value;
    }
    return {};
}

QString programPathFromRunValue(const QString& runValue) {
    if (runValue.startsWith(QLatin1Char('"'))) {
        const qsizetype quote = runValue.indexOf(QStringLiteral("\" "));
        if (quote > 0)
            return runValue.left(quote + 1);
        if (runValue.size() > 1 && runValue.endsWith(QLatin1Char('"')))
            return runValue;
    }
    const qsizetype end = runValue.indexOf(QStringLiteral(" /"));
    return end < 0 ? runValue : runValue.left(end);
}

std::optional<QString> messageFileFromRunValue(const QString& runValue) {
    static const QString kSwitch = QStringLiteral("/MESSAGEFILE=");
    const qsizetype at = runValue.indexOf(kSwitch);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + kSwitch.size();
    const qsizetype end = runValue.indexOf(QStringLiteral(" /"), start);
    return end < 0 ? runValue.mid(start) : runValue.mid(start, end - start);
}

QString formatAgentVersion(const QString& version) {
    QStringList parts = version.split(QLatin1Char('.'));
    for (QString& part : parts) {
        bool number = !part.isEmpty();
        for (const QChar c : part)
            number = number && c.isDigit();
        if (number)
            part = QString::number(part.toULongLong());
    }
    return parts.join(QLatin1Char('.'));
}

QString connectionFailureText(qint32 code) {
    QString reason;
    switch (code) {
    case 5:
        reason = QStringLiteral(" - Access denied");
        break;
    case 67:
        reason = QStringLiteral(" - Computer not found");
        break;
    case 1326:
        reason = QStringLiteral(" - Incorrect credentials");
        break;
    case 86:
        reason = QStringLiteral(" - Invalid network password");
        break;
    case 52:
        reason = QStringLiteral(" - Duplicate name on network");
        break;
    default:
        reason = QStringLiteral(" - Error") + Str(code);
        break;
    }
    return QStringLiteral("Connection failed") + reason;
}

} // namespace rl
