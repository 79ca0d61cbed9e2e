/*
 * Writes and reads the 27-line agent profile. agentProfileLines turns a record into lines.
 * readProfileFrom takes lines one at a time from a LineReader and converts each number with Val,
 * then CLng or CInt. The strict reader and the reader that reports how far it got both use it.
 * LoadAgentConfigFile finds the file without regard to case, reads a bounded head, and reports any
 * failure by trace and message box. readShownProfileDescription reads only enough bytes for the
 * cut description.
 */
#include "common/agentprofile.h"

#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QFileInfo>

#include <algorithm>

namespace rl {
namespace {

QString flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Hands out the lines of a profile one at a time; running out is "Input past end of file", raised
// at the caller's line like the conversions are.
class LineReader {
public:
    // The reader keeps a reference, so the list must outlive it.
    explicit LineReader(const QStringList& lines) : lines_(lines) {}

    // where defaults at the caller, so the error for running out (62) names the readProfileFrom
    // line that asked for more.
    const QString& next(std::source_location where = std::source_location::current()) {
        // Every line handed out before this one has been stored.
        stored_ = index_;
        // For example, with 3 lines the fourth call sets stored_ to 3 and then throws, so stored()
        // reports 3.
        if (index_ >= lines_.size())
            throw RunlineError(ErrInputPastEnd, {}, where);
        return lines_[index_++];
    }
    /// The lines stored: all of those handed out but the last, which is being converted.
    qsizetype stored() const { return stored_; }

private:
    const QStringList& lines_;
    qsizetype index_ = 0;
    qsizetype stored_ = 0;
};

} // namespace

QStringList agentProfileLines(const QString& description, const AgentSettingsRecord& s) {
    // The order must match readProfileFrom line for line, and kAgentProfileLineCount must match
    // the count.
    const QStringList lines = {
        description,
        QString::number(s.INFORMATIONALBACKGROUND),
        QString::number(s.INFORMATIONALFOREGROUND),
        QString::number(s.WARNINGBACKGROUND),
        QString::number(s.WARNINGFOREGROUND),
        QString::number(s.CRITICALBACKGROUND),
        QString::number(s.CRITICALFOREGROUND),
        QString::number(s.DEFAULTRUNLINESPEED),
        QString::number(s.MESSAGEWIDTHPERCENT),
        s.MESSAGEFONTFAMILY,
        QString::number(s.MESSAGEFONTSIZE),
        QString::number(s.SUPPRESSAGENTONFULLSCREENAPP),
        s.SUPPRESSAGENTONIPRANGES,
        QString::number(s.ALLOWUSERTOUNLOADAGENT),
        QString::number(s.MESSAGEPIXELSPERTICK),
        QString::number(s.SHOWCUSTOMAGENTMENUCHOICE),
        s.MENUCHOICETEXT,
        s.MENUCHOICEURL,
        flag(s.XAXISPERCENTAGEMODE),
        QString::number(s.XAXISABSOLUTEPOSITIONFROMLEFT),
        QString::number(s.XAXISABSOLUTEWIDTH),
        flag(s.YAXISPERCENTAGEMODE),
        QString::number(s.YAXISABSOLUTEPOSITIONFROMTOP),
        QString::number(s.YAXISOFFSETPERCENT),
        QString::number(s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT),
        QString::number(s.INCLUDELOGOONAGENTMESSAGE),
        s.AGENTLOGOPATH,
    };
    QStringList safe;
    safe.reserve(lines.size());
    for (const QString& line : lines)
        safe << lineSafe(line);
    return safe;
}

namespace {

// qint16 fields go through CInt and qint32 fields through CLng. Both throw when the value does not
// fit. The two placement flags are true for any nonzero leading number.
void readProfileFrom(LineReader& in, QString& description, AgentSettingsRecord& s) {
    // One statement per line, in file order: a failure leaves every earlier field read.
    description = in.next();
    s.INFORMATIONALBACKGROUND = CLng(Val(in.next()));
    s.INFORMATIONALFOREGROUND = CLng(Val(in.next()));
    s.WARNINGBACKGROUND = CLng(Val(in.next()));
    s.WARNINGFOREGROUND = CLng(Val(in.next()));
    s.CRITICALBACKGROUND = CLng(Val(in.next()));
    s.CRITICALFOREGROUND = CLng(Val(in.next()));
    s.DEFAULTRUNLINESPEED = CLng(Val(in.next()));
    s.MESSAGEWIDTHPERCENT = CInt(Val(in.next()));
    s.MESSAGEFONTFAMILY = in.next();
    s.MESSAGEFONTSIZE = CInt(Val(in.next()));
    s.SUPPRESSAGENTONFULLSCREENAPP = CInt(Val(in.next()));
    s.SUPPRESSAGENTONIPRANGES = in.next();
    s.ALLOWUSERTOUNLOADAGENT = CInt(Val(in.next()));
    s.MESSAGEPIXELSPERTICK = CInt(Val(in.next()));
    s.SHOWCUSTOMAGENTMENUCHOICE = CInt(Val(in.next()));
    s.MENUCHOICETEXT = in.next();
    s.MENUCHOICEURL = in.next();
    s.XAXISPERCENTAGEMODE = Val(in.next()) != 0;
    s.XAXISABSOLUTEPOSITIONFROMLEFT = CLng(Val(in.next()));
    s.XAXISABSOLUTEWIDTH = CLng(Val(in.next()));
    s.YAXISPERCENTAGEMODE = Val(in.next()) != 0;
    s.YAXISABSOLUTEPOSITIONFROMTOP = CLng(Val(in.next()));
    s.YAXISOFFSETPERCENT = CInt(Val(in.next()));
    s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = CInt(Val(in.next()));
    s.INCLUDELOGOONAGENTMESSAGE = CInt(Val(in.next()));
    s.AGENTLOGOPATH = in.next();
}

} // namespace

void readAgentProfileLines(const QStringList& lines, QString& description, AgentSettingsRecord& settings) {
    LineReader in(lines);
    // Errors are not caught here; they reach the caller with the fields read so far already
    // stored.
    readProfileFrom(in, description, settings);
}

int readAgentProfileLinesAsFarAsTheyGo(const QStringList& lines, QString& description,
                                       AgentSettingsRecord& settings) {
    LineReader in(lines);
    try {
        readProfileFrom(in, description, settings);
        // On success stored() would still be 26, since the last line handed out is not counted, so
        // the full count is returned directly.
        return kAgentProfileLineCount;
    } catch (const RunlineError&) {
        // For example, a file of 10 lines gives 10. A file whose fifth line holds a number too
        // large gives 4.
        return static_cast<int>(in.stored());
    }
}

TextFileHead readAgentProfileHead(const QString& path) {
    return readTextHead(path, kMaxAgentProfileBytes);
}

QString readShownProfileDescription(const QString& path) {
    // A character takes at most four bytes; one more character tells whether the line goes on, and
    // one byte more whether the read stopped inside the file.
    constexpr qint64 kHeadBytes = 4 * (kShownProfileDescriptionChars + 1);
    QByteArray head = readFileBytes(path, kHeadBytes + 1);
    const TextEnd end = head.size() > kHeadBytes ? TextEnd::AtLimit : TextEnd::Whole;
    head.truncate(kHeadBytes);
    // Only the first line's bytes: the lines after it never change how it reads.
    const qsizetype length =
        std::find_if(head.cbegin(), head.cend(), [](char c) { return c == '\r' || c == '\n'; }) - head.cbegin();
    // When a line break was found, only the bytes before it are decoded. Otherwise the whole head
    // is decoded, and end tells decodeText whether the bytes stopped at the limit.
    const QString line = length < head.size() ? decodeLine(QByteArrayView(head).first(length)) : decodeText(head, end);
    if (line.size() <= kShownProfileDescriptionChars)
        return line;
    // For example, a 200-character line keeps 125 characters plus "...", which is 128. A high
    // surrogate at the cut is dropped so that a pair is never split.
    qsizetype keep = kShownProfileDescriptionChars - 3;
    if (line.at(keep - 1).isHighSurrogate())
        --keep;
    return line.left(keep) + QStringLiteral("...");
}

bool LoadAgentConfigFile(QString& fileName) {
    return LoadAgentConfigFile(fileName, ActiveProfileDescription, AgentSettings);
}

bool LoadAgentConfigFile(QString& fileName, QString& description, AgentSettingsRecord& settings) {
    try {
        // A directory of that name counts as missing. The fallback rewrites the caller's fileName.
        const auto found = existingFileNoCase(AllUsersDataFolder, fileName);
        if (!found || !QFileInfo(*found).isFile())
            fileName = kDefaultProfileFile;
        // When the default profile is missing as well, this throws and the catch below returns
        // false.
        const TextFileHead head = readAgentProfileHead(findFileNoCase(AllUsersDataFolder, fileName));
        if (head.cut)
            WriteTrace(QStringLiteral("WARNING: Agent profile '") + fileName + QStringLiteral("' is larger than ") +
                       QString::number(kMaxAgentProfileBytes / 1024) +
                       QStringLiteral(" KB, the rest of it is ignored"));
        // A failure partway through leaves the fields read before it changed.
        readAgentProfileLines(head.lines, description, settings);
        return true;
    } catch (const RunlineError& error) {
        // Only RunlineError is caught; any other exception passes to the caller.
        const QString text = unexpectedErrorText(error, QStringLiteral("LoadAgentConfigFile"));
        WriteTrace(text);
        showMessageBox({text, AppTitle, MsgIcon::Exclamation, MsgButtons::Ok, 0});
        return false;
    }
}

void writeAgentProfileFile(const QString& fileName, const QStringList& lines, platform::IfThere ifThere) {
    writeTextLines(findFileNoCase(AllUsersDataFolder, fileName), lines, ifThere);
}

bool SaveAgentConfigFile(const QString& fileName, const QString& description,
                         const AgentSettingsRecord& settings) {
    writeAgentProfileFile(fileName, agentProfileLines(description, settings));
    // Failures arrive only as exceptions from writeAgentProfileFile, so true is the only return
    // value.
    return true;
}

} // namespace rl
