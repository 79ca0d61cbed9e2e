/*
 * Builds the shell text and debconf answers that the console passes to the agent's package, and
 * reads the agent's arguments back out of an autostart entry. The functions share no state.
 * Reading back is a chain: desktopEntryValue finds a key in the [Desktop Entry] group and undoes
 * its string escapes; execWords or execArguments splits that Exec value into arguments;
 * agentSwitchValue or agentMessageFolder then picks a switch out of those arguments.
 */
#include "common/agentpackage.h"

namespace rl {

// Each single quote ends the quoted run, adds an escaped quote and starts a new run, so it's
// becomes 'it'\''s'. Inside single quotes the shell expands nothing else.
QString shellQuote(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString printLinesCommand(const QStringList& lines) {
    // printf reuses its format for each further argument, so every quoted line comes out followed
    // by a newline. With no lines it prints one empty line.
    QString command = QStringLiteral("printf '%s\\n'");
    for (const QString& line : lines)
        command += QLatin1Char(' ') + shellQuote(line);
    return command;
}

// For example, ("POLLRATE", "string", "30") gives "runline-agent runline-agent/POLLRATE string
// 30". The value is appended unquoted.
QString agentSelection(const QString& question, const QString& type, const QString& value) {
    return kAgentPackageName + QLatin1Char(' ') + kAgentPackageName + QLatin1Char('/') + question + QLatin1Char(' ') +
           type + QLatin1Char(' ') + value;
}

QStringList agentSelections(const QString& siteFolder, int pollRate, bool debug, bool launchAgent) {
    const auto boolean = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return {agentSelection(QStringLiteral("MESSAGEFILE"), QStringLiteral("string"), siteFolder),
            agentSelection(QStringLiteral("POLLRATE"), QStringLiteral("string"), QString::number(pollRate)),
            agentSelection(QStringLiteral("DEBUG"), QStringLiteral("boolean"), boolean(debug)),
            agentSelection(QStringLiteral("LAUNCHAGENT"), QStringLiteral("boolean"), boolean(launchAgent))};
}

namespace {

// The string escapes of an entry's value: \s \n \t \r \\.
QString unescapeStringValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash that ends the value has nothing after it to escape, so it is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        const qsizetype escape = QStringView(u"sntr").indexOf(next);
        out += escape < 0 ? next : QStringView(u" \n\t\r").at(escape);
    }
    return out;
}

} // namespace

std::optional<QString> desktopEntryValue(const QByteArray& entry, const QString& key) {
    bool inGroup = false;
    for (const QByteArray& raw : entry.split('\n')) {
        QString line = QString::fromUtf8(raw);
        // Removing the CR lets files with CRLF line ends read the same as files with LF line ends.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Any other group header ends the Desktop Entry group, so its keys are never matched.
            inGroup = trimmed == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The key is trimmed before it is compared, so "Exec = x" matches Exec. Localized keys
        // such as Exec[de] do not match, and the first matching line wins.
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        // Blanks around the "=" belong to the layout, not to the value.
        QString value = line.mid(equals + 1);
        qsizetype start = 0;
        while (start < value.size() && (value.at(start) == QLatin1Char(' ') || value.at(start) == QLatin1Char('\t')))
            ++start;
        return unescapeStringValue(value.mid(start));
    }
    // A key that is present but empty gives an empty string, not nullopt.
    return std::nullopt;
}

// For example, run "/a b" x gives run, then /a b (quoted), then x. A quote in the middle of a word
// joins it, so a"b c"d is one quoted word, ab cd. An unclosed quote runs on to the end. Outside
// quotes a backslash is kept as it is.
QList<ExecArgument> execWords(const QString& exec) {
    QList<ExecArgument> words;
    ExecArgument word;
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
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words << word;
            word = ExecArgument();
            inWord = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            // Setting inWord on the opening quote keeps "" as an empty argument instead of
            // dropping it.
            inWord = true;
            word.quoted = true;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    for (ExecArgument& w : words)
        w.text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return words;
}

QStringList execArguments(const QString& exec) {
    QStringList arguments;
    for (const ExecArgument& word : execWords(exec))
        arguments << word.text;
    return arguments;
}

namespace {

// Upper case letter by letter, so that positions in the copy are positions in the original.
QString upperSameLength(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

} // namespace

std::optional<QString> agentSwitchValue(const QStringList& arguments, const QString& name) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Only the name's length of the argument is upper-cased, so name must be given in upper
        // case. "/pollrate=30" matches "/POLLRATE=".
        if (!upperSameLength(argument.left(name.size())).startsWith(name))
            continue;
        QString value = argument.mid(name.size());
        // For example, {"/MESSAGEFILE=/srv/My", "Sites", "/DEBUG"} gives "/srv/My Sites": "Sites"
        // is joined with a blank, and "/DEBUG" stops the value.
        for (qsizetype next = i + 1; next < arguments.size() && !arguments[next].startsWith(QLatin1Char('/')); ++next)
            value += QLatin1Char(' ') + arguments[next];
        return value;
    }
    return std::nullopt;
}

std::optional<QString> agentMessageFolder(const QStringList& arguments) {
    std::optional<QString> folder = agentSwitchValue(arguments, QStringLiteral("/MESSAGEFILE="));
    if (folder) {
        // Only trailing blanks are removed. An empty value stays an empty string and is not turned
        // into nullopt.
        qsizetype end = folder->size();
        while (end > 0 && folder->at(end - 1) == QLatin1Char(' '))
            --end;
        folder->truncate(end);
    }
    return folder;
}

} // namespace rl
