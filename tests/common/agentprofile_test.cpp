#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace rl;

namespace {

AgentSettingsRecord sampleSettings() {
    AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 16777215;
    s.INFORMATIONALFOREGROUND = 0;
    s.WARNINGBACKGROUND = 65535;
    s.WARNINGFOREGROUND = 255;
    s.CRITICALBACKGROUND = 255;
    s.CRITICALFOREGROUND = -2147483633; // &H8000000F, a system colour
    s.DEFAULTRUNLINESPEED = 30;
    s.MESSAGEWIDTHPERCENT = 85;
    s.MESSAGEFONTFAMILY = "DejaVu Sans";
    s.MESSAGEFONTSIZE = 9;
    s.SUPPRESSAGENTONFULLSCREENAPP = 1;
    s.SUPPRESSAGENTONIPRANGES = "10.0.0.1-10.0.0.9|192.168.1.1-192.168.1.50";
    s.ALLOWUSERTOUNLOADAGENT = 0;
    s.MESSAGEPIXELSPERTICK = 2;
    s.SHOWCUSTOMAGENTMENUCHOICE = 1;
    s.MENUCHOICETEXT = " Intranet status page ";
    s.MENUCHOICEURL = "http://intranet/status";
    s.XAXISPERCENTAGEMODE = true;
    s.XAXISABSOLUTEPOSITIONFROMLEFT = 100;
    s.XAXISABSOLUTEWIDTH = 800;
    s.YAXISPERCENTAGEMODE = false;
    s.YAXISABSOLUTEPOSITIONFROMTOP = 0;
    s.YAXISOFFSETPERCENT = 50;
    s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = 0;
    s.INCLUDELOGOONAGENTMESSAGE = 1;
    s.AGENTLOGOPATH = "/srv/logo é.png";
    return s;
}

const QByteArray kSampleBytes = "Head office\r\n"
                                "16777215\r\n0\r\n65535\r\n255\r\n255\r\n-2147483633\r\n"
                                "30\r\n85\r\nDejaVu Sans\r\n9\r\n1\r\n"
                                "10.0.0.1-10.0.0.9|192.168.1.1-192.168.1.50\r\n"
                                "0\r\n2\r\n1\r\n Intranet status page \r\nhttp://intranet/status\r\n"
                                "1\r\n100\r\n800\r\n0\r\n0\r\n50\r\n0\r\n1\r\n/srv/logo \xc3\xa9.png\r\n";

class AgentProfile : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = "Runline v1.2.3";
    }
    QString path(const QString& name) const { return QDir(AllUsersDataFolder).filePath(name); }
    void writeLines(const QString& name, const QStringList& lines) const {
        writeTextLines(path(name), lines);
    }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
};

} // namespace

TEST_F(AgentProfile, WritesTheTwentySevenLinesExactly) {
    ASSERT_TRUE(SaveAgentConfigFile("AC000001.def", "Head office", sampleSettings()));
    EXPECT_EQ(readFileBytes(path("AC000001.def")), kSampleBytes);
    EXPECT_EQ(agentProfileLines("Head office", sampleSettings()).size(), kAgentProfileLineCount);
}

TEST_F(AgentProfile, LineBreaksInsideValuesBecomeBlanks) {
    // A pasted line break must not shift every later line of the profile.
    AgentSettingsRecord s = sampleSettings();
    s.MENUCHOICETEXT = "two\r\nlines";
    s.AGENTLOGOPATH = QString("nul") + QChar(0) + "led\n";
    const QStringList lines = agentProfileLines("a\rb", s);
    ASSERT_EQ(lines.size(), kAgentProfileLineCount);
    EXPECT_EQ(lines[0], "a b");
    EXPECT_EQ(lines[16], "two  lines");
    EXPECT_EQ(lines[26], "nul led ");
}

TEST_F(AgentProfile, SavedProfileLoadsBackUnchanged) {
    const AgentSettingsRecord saved = sampleSettings();
    ASSERT_TRUE(SaveAgentConfigFile("AC000002.def", "Branch", saved));
    QString name = "AC000002.def";
    ASSERT_TRUE(LoadAgentConfigFile(name));
    EXPECT_EQ(name, "AC000002.def");
    EXPECT_EQ(ActiveProfileDescription, "Branch");
    EXPECT_TRUE(AgentSettings == saved);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(AgentProfile, NumericLinesTakeTheirLeadingNumber) {
    const QStringList base = splitLines(QString::fromUtf8(kSampleBytes));
    const struct {
        int line; // 1-based
        const char* text;
        std::function<double(const AgentSettingsRecord&)> field;
        double expected;
    } cases[] = {
        {9, "12abc", [](const auto& s) { return s.MESSAGEWIDTHPERCENT; }, 12},
        {9, "", [](const auto& s) { return s.MESSAGEWIDTHPERCENT; }, 0},
        {11, "12.5", [](const auto& s) { return s.MESSAGEFONTSIZE; }, 12},
        {11, "13.5", [](const auto& s) { return s.MESSAGEFONTSIZE; }, 14},
        {2, "16777215", [](const auto& s) { return s.INFORMATIONALBACKGROUND; }, 16777215},
        {8, " 25 ms", [](const auto& s) { return s.DEFAULTRUNLINESPEED; }, 25},
        {19, "-1", [](const auto& s) { return s.XAXISPERCENTAGEMODE; }, 1},
        {19, "0", [](const auto& s) { return s.XAXISPERCENTAGEMODE; }, 0},
        {22, "-1", [](const auto& s) { return s.YAXISPERCENTAGEMODE; }, 1},
        {22, "2", [](const auto& s) { return s.YAXISPERCENTAGEMODE; }, 1},
        {22, "x", [](const auto& s) { return s.YAXISPERCENTAGEMODE; }, 0},
    };
    for (const auto& c : cases) {
        QStringList lines = base;
        lines[c.line - 1] = QString::fromUtf8(c.text);
        writeLines("AC000003.def", lines);
        AgentSettings = {};
        QString name = "AC000003.def";
        EXPECT_TRUE(LoadAgentConfigFile(name)) << c.line << " " << c.text;
        EXPECT_EQ(c.field(AgentSettings), c.expected) << c.line << " " << c.text;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(AgentProfile, AFailedLoadKeepsWhatWasReadAndReportsTheError) {
    OpenLogFile();
    QStringList lines = splitLines(QString::fromUtf8(kSampleBytes));
    lines[10] = "40000"; // MESSAGEFONTSIZE is 16-bit
    writeLines("AC000004.def", lines);
    AgentSettingsRecord before;
    before.MESSAGEFONTFAMILY = "old font";
    before.MESSAGEFONTSIZE = 7;
    before.AGENTLOGOPATH = "old logo";
    AgentSettings = before;

    QString name = "AC000004.def";
    EXPECT_FALSE(LoadAgentConfigFile(name));
    EXPECT_EQ(ActiveProfileDescription, "Head office");
    EXPECT_EQ(AgentSettings.MESSAGEWIDTHPERCENT, 85);
    EXPECT_EQ(AgentSettings.MESSAGEFONTFAMILY, "DejaVu Sans"); // read before the failing line
    EXPECT_EQ(AgentSettings.MESSAGEFONTSIZE, 7);               // the failing line and the rest stay
    EXPECT_EQ(AgentSettings.SUPPRESSAGENTONIPRANGES, "");
    EXPECT_EQ(AgentSettings.AGENTLOGOPATH, "old logo");

    ASSERT_EQ(boxes.shown().size(), 1);
    const MessageBoxRequest& box = boxes.shown().front();
    const QRegularExpression exact(
        R"(^ERROR: Unexpected error # 6 \(Overflow\) occurred at line [1-9][0-9]* in LoadAgentConfigFile$)");
    EXPECT_TRUE(exact.match(box.text).hasMatch()) << box.text.toStdString();
    EXPECT_EQ(box.title, "Runline v1.2.3");
    EXPECT_EQ(box.icon, MsgIcon::Exclamation);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    CloseLogFile();
    const QString log = QString::fromUtf8(readFileBytes(path(kTraceLogName)));
    EXPECT_TRUE(log.contains(" " + box.text + "\r\n")) << log.toStdString();
}

TEST_F(AgentProfile, AShortFileLoadsWhatItHolds) {
    QStringList lines = splitLines(QString::fromUtf8(kSampleBytes));
    lines.removeLast();
    writeLines("AC000005.def", lines);
    AgentSettings.AGENTLOGOPATH = "kept";
    QString name = "AC000005.def";
    EXPECT_FALSE(LoadAgentConfigFile(name));
    EXPECT_EQ(AgentSettings.INCLUDELOGOONAGENTMESSAGE, 1);
    EXPECT_EQ(AgentSettings.AGENTLOGOPATH, "kept");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().startsWith(
        "ERROR: Unexpected error # 62 (Input past end of file) occurred at line "));
}

// Every cut of a profile that holds characters of two bytes: its whole lines read as written,
// a character the cut split is left out, and nothing turns the text into Windows-1252. Only where
// nothing before the cut in its line shows the line to be UTF-8 is its lone last byte the Windows-1252
// letter, as in a whole file that ends in one.
TEST_F(AgentProfile, ACutInsideACharacterLeavesTheWholeLinesAsWritten) {
    QByteArray bytes = kSampleBytes;
    bytes.replace("Head office", "B\xc3\xbcro \xc3\xa9tage 2");
    for (qsizetype n = 1; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const QByteArray cut = bytes.left(n);
        const qsizetype lastStart = std::max(cut.lastIndexOf('\n'), cut.lastIndexOf('\r')) + 1;
        const QByteArray lastLine = cut.mid(lastStart);
        QByteArray kept = lastLine;
        while (QString::fromUtf8(kept).contains(QChar::ReplacementCharacter))
            kept.chop(1);
        const bool showsUtf8 = kept.size() == lastLine.size() || QString::fromUtf8(kept) != QString::fromLatin1(kept);
        QStringList expected = splitLines(QString::fromUtf8(cut.left(lastStart)));
        if (!lastLine.isEmpty())
            expected << (showsUtf8 ? QString::fromUtf8(kept) : QString::fromLatin1(lastLine));
        ASSERT_TRUE(rltest::putBytes(path("AC000006.def"), cut));
        const TextFileHead head = readAgentProfileHead(path("AC000006.def"));
        EXPECT_EQ(head.lines, expected);
    }
    // The description of a profile cut inside its last character stays as written.
    ASSERT_TRUE(rltest::putBytes(path("AC000006.def"), bytes.chopped(7)));
    QString name = "AC000006.def";
    QString description;
    AgentSettingsRecord settings;
    LoadAgentConfigFile(name, description, settings);
    EXPECT_EQ(description, QStringLiteral("B\u00fcro \u00e9tage 2"));
}

// A profile saved on Windows is read as it was written to its last letter, though its last line has
// no line end and ends in a byte that could begin a UTF-8 character; and a UTF-8 line reads as
// UTF-8 whatever the lines after it hold.
TEST_F(AgentProfile, EachLineReadsInItsOwnEncodingToItsLastLetter) {
    QByteArray windows = kSampleBytes;
    windows.replace("/srv/logo \xc3\xa9.png\r\n", "/srv/logos/caf\xe9");
    QByteArray mixed = kSampleBytes;
    mixed.replace("Head office", "B\xc3\xbcro");
    mixed.replace("DejaVu Sans", "Fran\xe7" "ais");
    mixed.replace("\r\n/srv/logo \xc3\xa9.png\r\n", "\r\n/srv/logos/\xff");
    const struct {
        const char* name;
        QByteArray bytes;
        QString description, font, logo;
    } cases[] = {
        {"a Windows-1252 last line with no line end", windows, "Head office", "DejaVu Sans",
         "/srv/logos/café"},
        {"a UTF-8 description before Windows-1252 lines", mixed, "Büro", "Français", "/srv/logos/ÿ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rltest::putBytes(path("AC000030.def"), c.bytes));
        QString name = "AC000030.def";
        QString description;
        AgentSettingsRecord settings;
        ASSERT_TRUE(LoadAgentConfigFile(name, description, settings));
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(settings.MESSAGEFONTFAMILY, c.font);
        EXPECT_EQ(settings.AGENTLOGOPATH, c.logo);
        // The lists show the description the editor reads.
        EXPECT_EQ(readShownProfileDescription(path("AC000030.def")), c.description);
    }
}

TEST_F(AgentProfile, AMissingProfileFallsBackToTheDefaultInTheCallersName) {
    // Missing twice: the name still changes, and the default's absence is reported.
    QString name = "AC000077.def";
    EXPECT_FALSE(LoadAgentConfigFile(name));
    EXPECT_EQ(name, kDefaultProfileFile);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().startsWith("ERROR: Unexpected error # 53 (File not found)"));

    // A folder of that name is no profile either.
    ASSERT_TRUE(SaveAgentConfigFile(kDefaultProfileFile, "Default", sampleSettings()));
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("AC000078.def"));
    name = "AC000078.def";
    EXPECT_TRUE(LoadAgentConfigFile(name));
    EXPECT_EQ(name, kDefaultProfileFile);
    EXPECT_EQ(ActiveProfileDescription, "Default");
}

TEST_F(AgentProfile, NamesCompareWithoutRegardToCase) {
    writeLines("ac000009.DEF", splitLines(QString::fromUtf8(kSampleBytes)));
    QString name = "AC000009.def";
    EXPECT_TRUE(LoadAgentConfigFile(name));
    EXPECT_EQ(name, "AC000009.def");
    EXPECT_EQ(ActiveProfileDescription, "Head office");

    // Saving under the other spelling rewrites the one file rather than adding a second.
    ASSERT_TRUE(SaveAgentConfigFile("AC000009.def", "Renamed", sampleSettings()));
    EXPECT_EQ(QDir(AllUsersDataFolder).entryList({"*.def"}, QDir::Files, QDir::Name),
              QStringList{"ac000009.DEF"});
    EXPECT_TRUE(readFileBytes(path("ac000009.DEF")).startsWith("Renamed\r\n"));
}

TEST_F(AgentProfile, AFailedSaveRaisesToTheCaller) {
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("AC000010.def"));
    try {
        SaveAgentConfigFile("AC000010.def", "x", sampleSettings());
        ADD_FAILURE() << "no error";
    } catch (const RunlineError& e) {
        EXPECT_EQ(e.number(), ErrPathFileAccess);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(AgentProfile, AProfileIsReadNoFurtherThanItsLinesCanUse) {
    // A profile followed by more than its 27 short lines could ever fill: the head is read, the
    // rest ignored with one trace.
    ASSERT_TRUE(rltest::putBytes(path("AC000011.def"), kSampleBytes + QByteArray(2 * 1024 * 1024, 'x') + "\r\n"));
    // A description longer than the whole head: the lines run out within it.
    ASSERT_TRUE(rltest::putBytes(path("AC000012.def"), QByteArray(100 * 1024, 'd') + "\r\n" + kSampleBytes.mid(13)));
    OpenLogFile();

    QString name = "AC000011.def";
    EXPECT_TRUE(LoadAgentConfigFile(name));
    EXPECT_EQ(ActiveProfileDescription, "Head office");
    EXPECT_EQ(AgentSettings, sampleSettings());
    const QString log = QString::fromUtf8(readFileBytes(path(kTraceLogName)));
    EXPECT_EQ(log.count("WARNING: Agent profile 'AC000011.def' is larger than 64 KB, the rest of it is ignored"), 1)
        << log.toStdString();

    name = "AC000012.def";
    EXPECT_FALSE(LoadAgentConfigFile(name));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().startsWith(
        "ERROR: Unexpected error # 62 (Input past end of file) occurred at line "));
    EXPECT_TRUE(readAgentProfileHead(path("AC000012.def")).lines.isEmpty());
    CloseLogFile();
}

// The lists show a profile's description from a bounded head of its file: as it stands up to 128
// characters, cut to 125 and "..." beyond, whatever the file holds after it.
TEST_F(AgentProfile, TheListsReadADescriptionNoFurtherThanTheyShowIt) {
    const QString e = QString::fromUtf8("\xc3\xa9");     // two bytes in UTF-8
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e"); // four bytes, two UTF-16 units
    const struct {
        const char* name;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"a short description", kSampleBytes, "Head office"},
        {"one with no line end", "Head office", "Head office"},
        // The whole file is its description: its last letter is no character the head's end divided.
        {"a Windows-1252 one with no line end", "Accueil caf\xe9", "Accueil café"},
        {"a UTF-8 one before a Windows-1252 line", "B\xc3\xbcro\r\nDejaVu \xff\r\n", "Büro"},
        {"one ended by a lone LF", "Head office\n16777215\n", "Head office"},
        {"an empty file", "", ""},
        {"128 characters", QByteArray(128, 'a') + "\r\n", QString(128, 'a')},
        {"129 characters", QByteArray(129, 'a') + "\r\n", QString(125, 'a') + "..."},
        {"nearly 64 KB on one line", QByteArray(64 * 1024 - 100, 'd') + "\r\n" + kSampleBytes.mid(13),
         QString(125, 'd') + "..."},
        {"two-byte characters past the head", e.repeated(1000).toUtf8() + "\r\n", e.repeated(125) + "..."},
        // The cut falls inside a character of two UTF-16 units: the whole character goes.
        {"a four-byte character at the cut", clef.repeated(200).toUtf8(), clef.repeated(62) + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rltest::putBytes(path("AC000020.def"), c.bytes));
        EXPECT_EQ(readShownProfileDescription(path("AC000020.def")), c.shown);
    }
    EXPECT_THROW(readShownProfileDescription(path("AC000021.def")), RunlineError);
}
