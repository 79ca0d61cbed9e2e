#include "admin/data/options.h"

#include "admin/data/filebox.h"
#include "admin/data/sitesfile.h"
#include "common/agentprofile.h"
#include "common/colour.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/site.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "platform/folders.h"

#include <QDir>

#include <optional>

namespace rl {
namespace {

// What the reading has seen so far besides the settings themselves.
struct ReadState {
    AdminOptions& admin;
    AgentSettingsRecord& agent;
    bool versionSeen = false;
    bool speedSeen = false;
};

using Setter = void (*)(const QString& value, ReadState& state);

struct OptionKey {
    const char* key;
    Setter set;
};

// "number": the leading number, rounded halves to even; "whole" (CIntText, CLngText): the value
// must be a number as a whole.
qint32 number32(const QString& value) {
    return CLng(Val(value));
}

qint16 number16(const QString& value) {
    return CInt(Val(value));
}

// The keys of the file and what each sets; a key not listed is ignored.
const OptionKey kOptionKeys[] = {
    {"INTERNETSETTINGSSOURCE", [](const QString& v, ReadState& s) { s.admin.INTERNETSETTINGSSOURCE = v; }},
    {"INTERNETCONNECTIONTYPE", [](const QString& v, ReadState& s) { s.admin.INTERNETCONNECTIONTYPE = v; }},
    {"INTERNETPROXYADDRESS", [](const QString& v, ReadState& s) { s.admin.INTERNETPROXYADDRESS = v; }},
    {"INTERNETPROXYPORT", [](const QString& v, ReadState& s) { s.admin.INTERNETPROXYPORT = v; }},
    {"INTERNETPROXYUSERNAME", [](const QString& v, ReadState& s) { s.admin.INTERNETPROXYUSERNAME = v; }},
    {"INTERNETPROXYPASSWORD", [](const QString& v, ReadState& s) { s.admin.INTERNETPROXYPASSWORD = v; }},
    {"APPENDMESSAGE", [](const QString& v, ReadState& s) { s.admin.APPENDMESSAGE = v; }},
    {"SITEREFRESHPERIOD", [](const QString& v, ReadState& s) { s.admin.SITEREFRESHPERIOD = CIntText(v); }},
    {"VERSION", [](const QString&, ReadState& s) { s.versionSeen = true; }},
    {"UPDATECHECKFREQUENCY", [](const QString& v, ReadState& s) { s.admin.UPDATECHECKFREQUENCY = CLngText(v); }},
    {"INFORMATIONALBACKGROUND",
     [](const QString& v, ReadState& s) { s.agent.INFORMATIONALBACKGROUND = number32(v); }},
    {"INFORMATIONALFOREGROUND",
     [](const QString& v, ReadState& s) { s.agent.INFORMATIONALFOREGROUND = number32(v); }},
    {"WARNINGBACKGROUND",
     [](const QString& v, ReadState& s) { s.agent.WARNINGBACKGROUND = number32(v); }},
    {"WARNINGFOREGROUND",
     [](const QString& v, ReadState& s) { s.agent.WARNINGFOREGROUND = number32(v); }},
    {"CRITICALBACKGROUND",
     [](const QString& v, ReadState& s) { s.agent.CRITICALBACKGROUND = number32(v); }},
    {"CRITICALFOREGROUND",
     [](const QString& v, ReadState& s) { s.agent.CRITICALFOREGROUND = number32(v); }},
    {"DEFAULTRUNLINESPEED",
     [](const QString& v, ReadState& s) {
         s.agent.DEFAULTRUNLINESPEED = number32(v);
         s.speedSeen = true;
     }},
    {"MESSAGEWIDTHPERCENT",
     [](const QString& v, ReadState& s) { s.agent.MESSAGEWIDTHPERCENT = CIntText(v); }},
    {"MESSAGEFONTSIZE", [](const QString& v, ReadState& s) { s.agent.MESSAGEFONTSIZE = CIntText(v); }},
    {"MESSAGEPIXELSPERTICK",
     [](const QString& v, ReadState& s) { s.agent.MESSAGEPIXELSPERTICK = CIntText(v); }},
    {"YAXISOFFSETPERCENT",
     [](const QString& v, ReadState& s) { s.agent.YAXISOFFSETPERCENT = CIntText(v); }},
    {"SUPPRESSAGENTONFULLSCREENAPP",
     [](const QString& v, ReadState& s) { s.agent.SUPPRESSAGENTONFULLSCREENAPP = number16(v); }},
    {"ALLOWUSERTOUNLOADAGENT",
     [](const QString& v, ReadState& s) { s.agent.ALLOWUSERTOUNLOADAGENT = number16(v); }},
    {"SHOWCUSTOMAGENTMENUCHOICE",
     [](const QString& v, ReadState& s) { s.agent.SHOWCUSTOMAGENTMENUCHOICE = number16(v); }},
    {"REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT",
     [](const QString& v, ReadState& s) {
         s.agent.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = number16(v);
     }},
    {"INCLUDELOGOONAGENTMESSAGE",
     [](const QString& v, ReadState& s) { s.agent.INCLUDELOGOONAGENTMESSAGE = number16(v); }},
    {"MESSAGEFONTFAMILY", [](const QString& v, ReadState& s) { s.agent.MESSAGEFONTFAMILY = v; }},
    {"SUPPRESSAGENTONIPRANGES",
     [](const QString& v, ReadState& s) { s.agent.SUPPRESSAGENTONIPRANGES = v; }},
    {"MENUCHOICETEXT", [](const QString& v, ReadState& s) { s.agent.MENUCHOICETEXT = v; }},
    {"MENUCHOICEURL", [](const QString& v, ReadState& s) { s.agent.MENUCHOICEURL = v; }},
    {"AGENTLOGOPATH", [](const QString& v, ReadState& s) { s.agent.AGENTLOGOPATH = v; }},
    {"XAXISPERCENTAGEMODE",
     [](const QString& v, ReadState& s) { s.agent.XAXISPERCENTAGEMODE = Val(v) != 0; }},
    {"YAXISPERCENTAGEMODE",
     [](const QString& v, ReadState& s) { s.agent.YAXISPERCENTAGEMODE = Val(v) != 0; }},
    {"XAXISABSOLUTEPOSITIONFROMLEFT",
     [](const QString& v, ReadState& s) { s.agent.XAXISABSOLUTEPOSITIONFROMLEFT = number32(v); }},
    {"XAXISABSOLUTEWIDTH",
     [](const QString& v, ReadState& s) { s.agent.XAXISABSOLUTEWIDTH = number32(v); }},
    {"YAXISABSOLUTEPOSITIONFROMTOP",
     [](const QString& v, ReadState& s) { s.agent.YAXISABSOLUTEPOSITIONFROMTOP = number32(v); }},
};

// A key as the reading compares it, so that every place that looks for a key finds what the
// reading takes.
QString optionKey(const QString& key) {
    return key.toUpper();
}

// Every key that names a password counts, the ones this release reads and any an older one wrote.
bool isPasswordKey(const QString& key) {
    return optionKey(key).contains(QLatin1String("PASSWORD"));
}

// Keys whose values are addresses: one may carry a password ("http://user:password@proxy:3128"
// gives the proxy its credentials).
bool isAddressKey(const QString& key) {
    const QString k = optionKey(key);
    return k.contains(QLatin1String("ADDRESS")) || k.contains(QLatin1String("URL"));
}

// A settings line as it may leave the console (the trace, the diagnostics bundle): a password's
// value, scrambled or not, shown as passwordShown, and an address without its password.
QString lineWithoutPasswords(const QString& line, const QString& passwordShown) {
    const qsizetype p = line.indexOf(QLatin1Char('='));
    if (p < 0)
        return line;
    const QString key = line.left(p);
    if (isPasswordKey(key))
        return p + 1 == line.size() ? line : line.left(p + 1) + passwordShown;
    if (isAddressKey(key))
        return line.left(p + 1) + withoutUrlPassword(line.mid(p + 1));
    return line;
}

QString tracedLine(const QString& line) {
    return lineWithoutPasswords(line, QStringLiteral("********"));
}

void applyOption(const QString& key, const QString& value, ReadState& state) {
    const QString upper = optionKey(key);
    for (const OptionKey& option : kOptionKeys) {
        if (upper == QLatin1String(option.key)) {
            option.set(value, state);
            return;
        }
    }
}

// Values that would stall the console: a refresh period below a minute would read every Site back
// on every tick, and a scroll speed of 0 would make the scroll timer spin. Each value taken
// otherwise is noted for the start-up's trace.
void keepWorkableValues(ReadState& state, QStringList& notes) {
    if (state.admin.SITEREFRESHPERIOD < 1) {
        notes << QStringLiteral("WARNING: Site refresh period of") + Str(state.admin.SITEREFRESHPERIOD) +
                     QStringLiteral(" minutes taken as 1 minute");
        state.admin.SITEREFRESHPERIOD = 1;
    }
    if (state.speedSeen && state.agent.DEFAULTRUNLINESPEED <= 0) {
        notes << QStringLiteral("WARNING: Runline speed of") + Str(state.agent.DEFAULTRUNLINESPEED) +
                     QStringLiteral(" ms taken as ") + QString::number(kMinimumRunlineSpeedMs) +
                     QStringLiteral(" ms");
        state.agent.DEFAULTRUNLINESPEED = kMinimumRunlineSpeedMs;
    }
}

// What one reading of the settings file found, for the start-up to trace.
struct OptionsReading {
    bool missing = false;
    QStringList lines; // every line read, the failing one included
    bool cut = false;  // the file goes on past what its settings can use; the rest is unread
    QStringList notes; // the values taken otherwise
    std::optional<RunlineError> error;
};

// The one record reader of the settings file, into the given records: nothing is written, traced
// nor shown. An error ends the reading: settings read before the failing line keep their new
// values, the rest keep theirs, and the older unit's speed is not converted.
OptionsReading readOptionsFile(AdminOptions& admin, AgentSettingsRecord& agent) {
    OptionsReading read;
    ReadState state{admin, agent};
    const auto path = existingFileNoCase(AllUsersDataFolder, kAdminSettingsFileName);
    if (!path) {
        // A clean machine has no settings yet: the built-in ones stand until the configuration
        // dialog writes the file, and the administrator is not met with a file error.
        read.missing = true;
        keepWorkableValues(state, read.notes);
        return read;
    }
    try {
        const TextFileHead head = readTextHead(*path, kMaxSettingsFileBytes);
        read.cut = head.cut;
        for (const QString& line : head.lines) {
            read.lines << line;
            // A line without "=" is no setting: the writer never makes one, and taking it as a
            // value of the previous key would let a stray line overwrite that setting.
            const qsizetype p = line.indexOf(QLatin1Char('='));
            if (p < 0)
                continue;
            applyOption(line.left(p), line.mid(p + 1), state);
        }
        // Files written before the Version key held the speed in a unit 6.5 times smaller.
        if (!state.versionSeen)
            agent.DEFAULTRUNLINESPEED = CLng(agent.DEFAULTRUNLINESPEED / 6.5);
    } catch (const RunlineError& error) {
        read.error = error;
    }
    keepWorkableValues(state, read.notes);
    return read;
}

} // namespace

AgentSettingsRecord builtInAgentSettings() {
    AgentSettingsRecord a;
    a.MESSAGEWIDTHPERCENT = 85;
    a.MESSAGEFONTFAMILY = QStringLiteral("Verdana");
    a.MESSAGEFONTSIZE = 9;
    a.SUPPRESSAGENTONFULLSCREENAPP = 1;
    a.MESSAGEPIXELSPERTICK = 1;
    a.ALLOWUSERTOUNLOADAGENT = 0;
    a.SHOWCUSTOMAGENTMENUCHOICE = 0;
    a.MENUCHOICETEXT = QStringLiteral("Intranet status page");
    a.MENUCHOICEURL = kMenuChoiceUrlPlaceholder;
    a.XAXISPERCENTAGEMODE = false;
    a.YAXISPERCENTAGEMODE = false;
    a.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = 0;
    a.INCLUDELOGOONAGENTMESSAGE = 0;
    a.AGENTLOGOPATH = kNoLogoPathText;
    return a;
}

void SetDefaultOptions() {
    AgentSettings = builtInAgentSettings();
    SITEREFRESHPERIOD = 5;
    UPDATECHECKFREQUENCY = 4;
    APPENDMESSAGE.clear();
    INTERNETSETTINGSSOURCE = QStringLiteral("Use IE");
    INTERNETCONNECTIONTYPE = QStringLiteral("Direct");
    INTERNETPROXYADDRESS.clear();
    INTERNETPROXYPORT.clear();
    INTERNETPROXYUSERNAME.clear();
    INTERNETPROXYPASSWORD.clear();
}

QString programFilesFolder() {
    return ProgramFilesFolder.isEmpty() ? platform::programFolder() : ProgramFilesFolder;
}

QString newInstallationSettingsFile() {
    return QDir(programFilesFolder()).filePath(kNewInstallationFolder + QLatin1Char('/') + kAdminSettingsFileName);
}

void InstallNewInstallationSettings() {
    if (existingFileNoCase(AllUsersDataFolder, kAdminSettingsFileName))
        return;
    const QString shipped = newInstallationSettingsFile();
    QStringList lines;
    try {
        lines = readTextHead(shipped, kMaxSettingsFileBytes).lines;
    } catch (const RunlineError& error) {
        WriteTrace(QStringLiteral("WARNING: The settings of a new installation '") + shipped +
                   QStringLiteral("' could not be read (") + error.description() +
                   QStringLiteral("), the built-in settings are used"));
        return;
    }
    const QString path = QDir(AllUsersDataFolder).filePath(kAdminSettingsFileName);
    try {
        // Another administrator's console may store one meanwhile: theirs stays.
        WholeFileWriter file(path);
        file.write(joinLinesCrlf(lines));
        file.commit(platform::IfThere::Keep);
        WriteTrace(QStringLiteral("'") + kAdminSettingsFileName +
                   QStringLiteral("' doesn't exist, writing the settings of a new installation from '") + shipped +
                   QLatin1Char('\''));
    } catch (const RunlineError& error) {
        if (!existingFileNoCase(AllUsersDataFolder, kAdminSettingsFileName))
            WriteTrace(QStringLiteral("WARNING: The settings of a new installation could not be written to '") + path +
                       QStringLiteral("' (") + error.description() + QLatin1Char(')'));
    }
}

void giveReadableStandIns(AgentSettingsRecord& s, int linesRead, const AgentSettingsRecord& fallback, int fastestMs,
                          int slowestMs) {
    using Colour = qint32 AgentSettingsRecord::*;
    const struct {
        Colour back;
        Colour fore;
        int lastLine; // the profile line of the pair's second colour
        quint32 readableBack;
        quint32 readableFore;
    } types[] = {
        {&AgentSettingsRecord::INFORMATIONALBACKGROUND, &AgentSettingsRecord::INFORMATIONALFOREGROUND, 3,
         RGB(255, 255, 255), RGB(0, 0, 0)},
        {&AgentSettingsRecord::WARNINGBACKGROUND, &AgentSettingsRecord::WARNINGFOREGROUND, 5, RGB(255, 255, 0),
         RGB(0, 0, 0)},
        {&AgentSettingsRecord::CRITICALBACKGROUND, &AgentSettingsRecord::CRITICALFOREGROUND, 7, RGB(255, 0, 0),
         RGB(255, 255, 255)},
    };
    const auto colourValue = [](qint32 c) { return c >= 0 && c <= 0xFFFFFF; };
    for (const auto& type : types) {
        if (linesRead >= type.lastLine && colourValue(s.*type.back) && colourValue(s.*type.fore) &&
            s.*type.back != s.*type.fore)
            continue;
        const bool readable = fallback.*type.back != fallback.*type.fore;
        s.*type.back = readable ? fallback.*type.back : static_cast<qint32>(type.readableBack);
        s.*type.fore = readable ? fallback.*type.fore : static_cast<qint32>(type.readableFore);
    }
    const auto sane = [&](qint32 speed) { return speed >= fastestMs && speed <= slowestMs; };
    constexpr int kSpeedLine = 8;
    constexpr int kStandInSpeedMs = 20;
    if (linesRead < kSpeedLine || !sane(s.DEFAULTRUNLINESPEED))
        s.DEFAULTRUNLINESPEED = sane(fallback.DEFAULTRUNLINESPEED) ? fallback.DEFAULTRUNLINESPEED : kStandInSpeedMs;
}

bool ReadOptions() {
    AdminOptions admin = currentAdminOptions();
    AgentSettingsRecord agent = AgentSettings;
    const OptionsReading read = readOptionsFile(admin, agent);
    if (read.missing)
        WriteTrace(QStringLiteral("WARNING: '") + kAdminSettingsFileName +
                   QStringLiteral("' doesn't exist, using the built-in settings"));
    for (const QString& line : read.lines)
        WriteTrace(QStringLiteral(" Read '") + tracedLine(line) + QLatin1Char('\''));
    if (read.error)
        reportUnexpectedError(*read.error, QStringLiteral("ReadOptions"));
    else if (read.cut)
        WriteTrace(QStringLiteral("WARNING: '") + kAdminSettingsFileName +
                   QStringLiteral("' is larger than ") + QString::number(kMaxSettingsFileBytes / 1024) +
                   QStringLiteral(" KB, the rest of it is ignored"));
    for (const QString& note : read.notes)
        WriteTrace(note);
    setCurrentAdminOptions(admin);
    AgentSettings = agent;
    return !read.error;
}

bool ReadOptions(AdminOptions& admin, AgentSettingsRecord& agent) {
    const OptionsReading read = readOptionsFile(admin, agent);
    if (read.error)
        reportUnexpectedError(*read.error, QStringLiteral("ReadOptions"));
    return !read.error;
}

AdminOptions currentAdminOptions() {
    return AdminOptions{APPENDMESSAGE,         SITEREFRESHPERIOD,     UPDATECHECKFREQUENCY,
                        INTERNETSETTINGSSOURCE, INTERNETCONNECTIONTYPE, INTERNETPROXYADDRESS,
                        INTERNETPROXYPORT,      INTERNETPROXYUSERNAME, INTERNETPROXYPASSWORD};
}

void setCurrentAdminOptions(const AdminOptions& options) {
    APPENDMESSAGE = options.APPENDMESSAGE;
    SITEREFRESHPERIOD = options.SITEREFRESHPERIOD;
    UPDATECHECKFREQUENCY = options.UPDATECHECKFREQUENCY;
    INTERNETSETTINGSSOURCE = options.INTERNETSETTINGSSOURCE;
    INTERNETCONNECTIONTYPE = options.INTERNETCONNECTIONTYPE;
    INTERNETPROXYADDRESS = options.INTERNETPROXYADDRESS;
    INTERNETPROXYPORT = options.INTERNETPROXYPORT;
    INTERNETPROXYUSERNAME = options.INTERNETPROXYUSERNAME;
    INTERNETPROXYPASSWORD = options.INTERNETPROXYPASSWORD;
}

QStringList adminSettingsLines(const AdminOptions& options, const QString& version) {
    const QStringList lines = {
        QStringLiteral("AppendMessage=") + options.APPENDMESSAGE,
        QStringLiteral("SiteRefreshPeriod=") + QString::number(options.SITEREFRESHPERIOD),
        QStringLiteral("UpdateCheckFrequency=") + QString::number(options.UPDATECHECKFREQUENCY),
        QStringLiteral("InternetSettingsSource=") + options.INTERNETSETTINGSSOURCE,
        QStringLiteral("InternetConnectionType=") + options.INTERNETCONNECTIONTYPE,
        QStringLiteral("InternetProxyAddress=") + options.INTERNETPROXYADDRESS,
        QStringLiteral("InternetProxyPort=") + options.INTERNETPROXYPORT,
        QStringLiteral("InternetProxyUsername=") + options.INTERNETPROXYUSERNAME,
        QStringLiteral("InternetProxyPassword=") + options.INTERNETPROXYPASSWORD,
        QStringLiteral("Version=") + version.trimmed(),
    };
    QStringList safe;
    safe.reserve(lines.size());
    for (const QString& line : lines)
        safe << lineSafe(line);
    return safe;
}

QByteArray settingsFileWithoutPasswords(const QByteArray& bytes) {
    return editLines(bytes, [](const QByteArray& line) -> std::optional<QByteArray> {
        if (!line.contains('='))
            return std::nullopt;
        // Decoded as the reading decodes the file, so a key it takes is a key found here.
        const QString text = decodeLine(line);
        const QString shown = lineWithoutPasswords(text, QString());
        if (shown == text)
            return std::nullopt;
        return shown.toUtf8();
    });
}

QByteArray traceLogWithoutPasswords(const QByteArray& bytes) {
    static const QByteArray kReadLine = " Read '";
    static const QByteArray kReadOfficeLine = " Read office: '";
    // The fields in which the console traced a Site's addresses, between their openings and
    // closings: older releases left passwords in them, in addresses without a scheme too.
    static const std::pair<QLatin1String, QLatin1String> kAddressFields[] = {
        {QLatin1String("MCF Path: '"), QLatin1String("', Upload Path: '")},
        {QLatin1String("', Upload Path: '"), QLatin1String("', Status: '")},
        // A comma typed by hand into a Site's name put its scrambled password in the upload path
        // or here.
        {QLatin1String("', Agent Config: '"), QLatin1String("'")},
        {QLatin1String("s message file at '"), QLatin1String("' failed at stage")},
    };
    return editLines(bytes, [](const QByteArray& line) -> std::optional<QByteArray> {
        // Only a settings line read can hold a password's value, a Site's line read a scrambled one
        // in another field's place, and only an address with "@" one of its own; the key is
        // compared once decoded, as the reading compares it.
        if (!line.contains('@') && !line.contains(kReadLine) && !line.contains(kReadOfficeLine))
            return std::nullopt;
        const QString original = decodeLine(line);
        QString text = original;
        const qsizetype read = text.indexOf(QLatin1String(kReadLine));
        if (read >= 0 && text.endsWith(QLatin1Char('\''))) {
            const qsizetype start = read + kReadLine.size();
            text = text.left(start) + tracedLine(text.mid(start, text.size() - start - 1)) + QLatin1Char('\'');
        }
        // A Site's line as this console traces it is shown field by field, each field whatever its
        // place: a user ID that is an e-mail address stays whole.
        if (const auto shownSite = readOfficeTextWithoutPasswords(text)) {
            if (*shownSite == original)
                return std::nullopt;
            return shownSite->toUtf8();
        }
        // In a line made otherwise (an older release's, or by hand), each field known to hold an
        // address is masked as the one address it is, and the rest of the line as a free text: a
        // port in one field is never taken for a password that runs on to the next field's "@".
        QString shown;
        qsizetype done = 0;
        for (const auto& [opening, closing] : kAddressFields) {
            const qsizetype open = text.indexOf(opening, done);
            const qsizetype start = open + opening.size();
            const qsizetype close = open < 0 ? -1 : text.indexOf(closing, start);
            if (close < 0)
                continue;
            const QString field = text.mid(start, close - start);
            shown += textWithoutUrlPasswords(text.mid(done, start - done)) + shownSitesField(field);
            done = close;
        }
        text = shown + textWithoutUrlPasswords(text.mid(done));
        if (text == original)
            return std::nullopt;
        return text.toUtf8();
    });
}

} // namespace rl
