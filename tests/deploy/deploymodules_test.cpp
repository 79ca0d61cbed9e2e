// The wizard's network helpers, the texts that travel to and from a managed computer, and the
// status grid, without any computer.
#include "admin/deploy/agenttexts.h"
#include "admin/deploy/deploymodules.h"
#include "admin/deploy/statusgrid.h"
#include "agent/commandline.h"
#include "common/twips.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QBrush>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

TEST(DeployModules, AddressStringToLongPutsTheFirstPartLowest) {
    rltest::ScriptedMessageBoxes boxes;
    const struct {
        const char* text;
        quint32 value;
        bool reported;
    } cases[] = {
        {"198.51.100.11", 0x0B6433C6u, false},
        {"127.0.0.1", 0x0100007Fu, false},
        {"0.0.0.0", 0u, false},
        {"255.255.255.255", 0xFFFFFFFFu, false},
        {"256.1.1.1", 0x01010100u, false}, // only the last two hexadecimal digits of a part count
        {"10.0.0", 0u, false},             // fewer than four parts
        {"", 0u, false},
        {"1.2.3.4.5", 0u, true}, // a fifth part
        {"1.2.x.4", 0u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        EXPECT_EQ(rl::AddressStringToLong(QString::fromLatin1(c.text)), c.value);
        ASSERT_EQ(boxes.shown().size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_TRUE(boxes.texts().first().startsWith(QStringLiteral("Unexpected Error #")));
            EXPECT_TRUE(boxes.texts().first().endsWith(QStringLiteral(" in Module2 : AddressStringToLong")));
        }
    }
}

TEST(DeployModules, IPBytesToStringReadsEachCharacterAsAByte) {
    const struct {
        QString bytes;
        const char* text;
    } cases[] = {
        {QString() + QChar(198) + QChar(51) + QChar(100) + QChar(11), "198.51.100.11"},
        {QString() + QChar(0) + QChar(0) + QChar(0) + QChar(0), "0.0.0.0"},
        {QString() + QChar(255) + QChar(1) + QChar(2) + QChar(3), "255.1.2.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rl::IPBytesToString(c.bytes), QString::fromLatin1(c.text));
}

TEST(DeployModules, FormatElapsedSecondsLeavesTheRemainder) {
    const struct {
        qint32 seconds;
        const char* text;
        qint32 remainder;
    } cases[] = {
        {0, "00:00:00", 0},      {59, "00:00:59", 59},     {60, "00:01:00", 0},
        {3599, "00:59:59", 59},  {3600, "01:00:00", 0},    {3661, "01:01:01", 1},
        {86399, "23:59:59", 59}, {360000, "100:00:00", 0}, // hours may pass two digits
    };
    for (const auto& c : cases) {
        qint32 seconds = c.seconds;
        EXPECT_EQ(rl::FormatElapsedSeconds(seconds), QString::fromLatin1(c.text)) << c.seconds;
        EXPECT_EQ(seconds, c.remainder) << c.seconds;
    }
}

TEST(DeployModules, CurrentUserNameIsDomainQualified) {
    const QString name = rl::GetCurrentUserName();
    ASSERT_NE(name, QStringLiteral("ERROR"));
    EXPECT_EQ(name.count(QLatin1Char('\\')), 1);
    EXPECT_FALSE(name.section(QLatin1Char('\\'), 0, 0).isEmpty());
    EXPECT_FALSE(name.section(QLatin1Char('\\'), 1).isEmpty());
}

TEST(DeployModules, PingOfAnAddressThatIsNoneIsNeverAnEchoToThisMachine) {
    rltest::ScriptedMessageBoxes boxes;
    EXPECT_LT(rl::Ping(QStringLiteral("10.0.0")), 0);
    EXPECT_LT(rl::Ping(QStringLiteral("0.0.0.0")), 0);
}

// The shell must get every value back unchanged, whatever it holds.
TEST(AgentTexts, ShellQuotingKeepsEveryValueWhole) {
    const QStringList values = {
        QStringLiteral("plain"), QStringLiteral("two words"),
        QStringLiteral("it's"),  QStringLiteral("$(touch /tmp/x) `id` ; rm -rf / \"q\" \\ *"),
        QStringLiteral("'''"),   QString()};
    for (const QString& value : values) {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf %s ") + rl::shellQuote(value)});
        ASSERT_TRUE(shell.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), value);
    }
}

TEST(AgentTexts, SiteFolderIsRefusedOrCleanedBeforeItTravels) {
    const struct {
        const char* folder;
        std::optional<QString> result;
    } cases[] = {
        {"/mnt/sites/london", QStringLiteral("/mnt/sites/london")},
        {"/mnt/sites/london/", QStringLiteral("/mnt/sites/london")},
        {"\\\\server\\sites\\paris\\", QStringLiteral("\\\\server\\sites\\paris")},
        {"/mnt/sites/new york//", QStringLiteral("/mnt/sites/new york")},
        {"/mnt/sites/\" /POLLRATE=60", std::nullopt},
        // debconf's database would hand "\n" back as a line break.
        {"\\\\srv\\new sites", std::nullopt},
        {"\\\\srv\\sites\\table", QStringLiteral("\\\\srv\\sites\\table")},
        {"/", std::nullopt},
        {"", std::nullopt},
        // The agent trims the blanks that end its argument and would poll another folder.
        {"/mnt/trail ", std::nullopt},
        {"/mnt/trail /", std::nullopt},
        {" /mnt/lead", QStringLiteral(" /mnt/lead")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(rl::installableSiteFolder(QString::fromLatin1(c.folder)), c.result);
    }
}

TEST(AgentTexts, SelectionsCarryTheRunOptions) {
    EXPECT_EQ(
        rl::agentSelections(QStringLiteral("/mnt/sites/new york"), 7, true, false),
        (QStringList{QStringLiteral("runline-agent runline-agent/MESSAGEFILE string /mnt/sites/new york"),
                     QStringLiteral("runline-agent runline-agent/POLLRATE string 7"),
                     QStringLiteral("runline-agent runline-agent/DEBUG boolean true"),
                     QStringLiteral("runline-agent runline-agent/LAUNCHAGENT boolean false")}));
}

TEST(AgentTexts, RunValueIsReadBackFromTheAutostartEntry) {
    const struct {
        const char* entry;
        const char* runValue;
        const char* program;
        std::optional<QString> messageFile;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=\"/usr/bin/RunlineAgent\" /MESSAGEFILE=/mnt/sites/london "
         "/POLLRATE=1\n",
         "\"/usr/bin/RunlineAgent\" /MESSAGEFILE=/mnt/sites/london /POLLRATE=1", "\"/usr/bin/RunlineAgent\"",
         QStringLiteral("/mnt/sites/london")},
        // A quoted argument (a location with a blank) and the key's own escapes.
        {"[Desktop Entry]\nExec=\"/usr/bin/RunlineAgent\" \"/MESSAGEFILE=/mnt/new york\" /POLLRATE=5 "
         "/DEBUG\n",
         "\"/usr/bin/RunlineAgent\" /MESSAGEFILE=/mnt/new york /POLLRATE=5 /DEBUG",
         "\"/usr/bin/RunlineAgent\"", QStringLiteral("/mnt/new york")},
        // A UNC-like location: quoted, its backslashes escaped once for the argument and once for the key.
        {"[Desktop Entry]\nExec=\"/usr/bin/RunlineAgent\" \"/MESSAGEFILE=\\\\\\\\\\\\\\\\srv\\\\\\\\sites\" "
         "/POLLRATE=1\n",
         "\"/usr/bin/RunlineAgent\" /MESSAGEFILE=\\\\srv\\sites /POLLRATE=1", "\"/usr/bin/RunlineAgent\"",
         QStringLiteral("\\\\srv\\sites")},
        {"[Desktop Entry]\nExec=\"/usr/bin/RunlineAgent\" /MESSAGEFILE=http://web/a%%20b\n",
         "\"/usr/bin/RunlineAgent\" /MESSAGEFILE=http://web/a%20b", "\"/usr/bin/RunlineAgent\"",
         QStringLiteral("http://web/a%20b")},
        // Not quoted: the program path runs to the first " /".
        {"[Desktop Entry]\nExec=/opt/runline/RunlineAgent /MESSAGEFILE=/mnt/x\n",
         "/opt/runline/RunlineAgent /MESSAGEFILE=/mnt/x", "/opt/runline/RunlineAgent",
         QStringLiteral("/mnt/x")},
        // A location holding " /" is one argument: the switches after it do not cut it.
        {"[Desktop Entry]\nExec=\"/usr/bin/RunlineAgent\" \"/MESSAGEFILE=/mnt/a /b\" /POLLRATE=2\n",
         "\"/usr/bin/RunlineAgent\" /MESSAGEFILE=/mnt/a /b /POLLRATE=2", "\"/usr/bin/RunlineAgent\"",
         QStringLiteral("/mnt/a /b")},
        {"[Desktop Entry]\nExec=\"/usr/bin/RunlineAgent\" /POLLRATE=3\n",
         "\"/usr/bin/RunlineAgent\" /POLLRATE=3", "\"/usr/bin/RunlineAgent\"", std::nullopt},
        // Only the [Desktop Entry] group counts.
        {"[Desktop Action x]\nExec=/bin/other\n", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString runValue = rl::runValueFromDesktopEntry(QByteArray(c.entry));
        EXPECT_EQ(runValue, QString::fromLatin1(c.runValue));
        EXPECT_EQ(rl::programPathFromRunValue(runValue), QString::fromLatin1(c.program));
        EXPECT_EQ(rl::messageFileFromDesktopEntry(QByteArray(c.entry)), c.messageFile);
        // The agent reads the same location from the arguments a launcher gives it.
        const QString exec =
            QString::fromLatin1(c.entry).section(QStringLiteral("Exec="), 1).section(QLatin1Char('\n'), 0, 0);
        if (c.messageFile && !exec.isEmpty()) {
            QString unescaped = exec;
            unescaped.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            const QStringList arguments = rl::execArguments(unescaped);
            EXPECT_EQ(
                rl::agent::parseAgentArguments(arguments.mid(1)).messageFile,
                *c.messageFile);
        }
    }
}

// The package's own script writes the autostart entry on the computer; the console reads it back.
// Both follow the desktop-entry rules, so every Site folder comes back as it went in, under dash as
// the package's scripts run on Debian.
TEST(AgentTexts, AutostartEntryWriterAndReaderAgree) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("dash")).isEmpty()
                              ? QStringLiteral("/bin/sh")
                              : QStandardPaths::findExecutable(QStringLiteral("dash"));
    const QString writer = rltest::fixturePath(QStringLiteral("../../agent/package/autostart-entry"));
    const QStringList folders = {
        QStringLiteral("/mnt/sites/london"),
        QStringLiteral("/mnt/sites/new york"),
        QStringLiteral("\\\\srv\\sites\\paris"),
        QStringLiteral("/mnt/a /b /POLLRATE=60"),
        QStringLiteral("/mnt/it's \"odd\" here"),
        QStringLiteral("/mnt/$HOME `id` $(id) %20 %% ~ & ; * ? # ( ) < > | = !"),
        QStringLiteral("/mnt/tab\there"),
        QStringLiteral("C:\\new\\table\\s\\"),
        QStringLiteral("/mnt/\u00fcnic\u00f6de"),
        QStringLiteral(" leading and trailing blanks "),
    };
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QStringList arguments = {QStringLiteral("/usr/bin/RunlineAgent"), QStringLiteral("/MESSAGEFILE=") + folder,
                                       QStringLiteral("/POLLRATE=7"), QStringLiteral("/DEBUG")};
        QProcess process;
        process.start(shell, QStringList{writer, folder} + arguments);
        ASSERT_TRUE(process.waitForFinished());
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray entry = process.readAllStandardOutput();
        EXPECT_EQ(entry.count('\n'), 8) << entry.toStdString();

        const std::optional<QString> exec = rl::desktopEntryValue(entry, QStringLiteral("Exec"));
        ASSERT_TRUE(exec.has_value()) << entry.toStdString();
        EXPECT_EQ(rl::execArguments(*exec), arguments) << entry.toStdString();
        // The read-back names the folder the agent polls: the blanks that end it are not the agent's.
        EXPECT_EQ(rl::messageFileFromDesktopEntry(entry),
                  rl::agent::parseAgentArguments(arguments.mid(1)).messageFile) << entry.toStdString();
        EXPECT_EQ(rl::messageFileFromDesktopEntry(entry), folder.endsWith(QLatin1Char(' ')) ? folder.chopped(1) : folder)
            << entry.toStdString();
        EXPECT_EQ(rl::runValueFromDesktopEntry(entry),
                  QStringLiteral("\"/usr/bin/RunlineAgent\" /MESSAGEFILE=") + folder + QStringLiteral(" /POLLRATE=7 /DEBUG"));
        EXPECT_EQ(rl::desktopEntryValue(entry, QStringLiteral("Comment")),
                  QStringLiteral("Shows the messages of the Runline Site ") + folder);
    }
}

// CHECK names a Site only for the folder the agent polls, and never for a folder Start refuses:
// the agent would poll another folder than the one the Site names.
TEST(AgentTexts, SiteOfTheFolderTheAgentPolls) {
    const struct {
        const char* entryFolder;
        const char* siteFolder;
        bool same;
    } cases[] = {
        {"/mnt/trail", "/mnt/trail", true},
        {"/mnt/trail/", "/mnt/trail", true},
        {"/mnt/trail", "/mnt/trail\\", true},
        {"\\\\srv\\sites\\", "\\\\srv\\sites", true},
        // A folder ending in a blank: the agent drops the blank, and Start refuses such a folder.
        {"/mnt/trail ", "/mnt/trail ", false},
        {"/mnt/trail ", "/mnt/trail", true},
        {"/mnt/trail   ", "/mnt/trail", true},
        {"/mnt/Trail", "/mnt/trail", false},
        {"/mnt/x\" /POLLRATE=60", "/mnt/x\" /POLLRATE=60", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entryFolder);
        // The entry as the package writes it: the folder one quoted argument.
        QString quoted = QString::fromUtf8(c.entryFolder);
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        const QByteArray entry = "[Desktop Entry]\nExec=\"/usr/bin/RunlineAgent\" \"/MESSAGEFILE=" + quoted.toUtf8() +
                                 "\" /POLLRATE=1\n";
        const std::optional<QString> polled = rl::messageFileFromDesktopEntry(entry);
        ASSERT_TRUE(polled.has_value()) << entry.toStdString();
        EXPECT_EQ(rl::pollsSiteFolder(*polled, QString::fromUtf8(c.siteFolder)), c.same) << polled->toStdString();
    }
}

TEST(AgentTexts, VersionNumbersLoseLeadingZeros) {
    EXPECT_EQ(rl::formatAgentVersion(QStringLiteral("1.0.0")), QStringLiteral("1.0.0"));
    EXPECT_EQ(rl::formatAgentVersion(QStringLiteral("01.002.0030")), QStringLiteral("1.2.30"));
    EXPECT_EQ(rl::formatAgentVersion(QStringLiteral("1.0.0-1")), QStringLiteral("1.0.0-1"));
}

TEST(AgentTexts, ConnectionFailuresInTheirWords) {
    const struct {
        qint32 code;
        const char* text;
    } cases[] = {
        {5, "Connection failed - Access denied"},
        {67, "Connection failed - Computer not found"},
        {1326, "Connection failed - Incorrect credentials"},
        {86, "Connection failed - Invalid network password"},
        {52, "Connection failed - Duplicate name on network"},
        {1225, "Connection failed - Connection refused"},
        {121, "Connection failed - SSH server did not answer"},
        {1219, "Connection failed - Error 1219"},
        {-3, "Connection failed - Error-3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rl::connectionFailureText(c.code), QString::fromLatin1(c.text));
}

// A cell of the grid as its view reads it.
QVariant cellData(const rl::StatusGrid& grid, int row, int column, int role = Qt::DisplayRole) {
    return grid.model()->index(row, column).data(role);
}

TEST(StatusGrid, FreshGridHasOneGreyRowPerComputer) {
    QTableView table;
    rl::StatusGrid grid(&table);
    grid.reset({QStringLiteral("pc-a"), QStringLiteral("pc-b")});
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(table.model()->columnCount(), 5);
    EXPECT_EQ(cellData(grid, 1, rl::StatusGrid::kNumberColumn).toString(), QStringLiteral("2"));
    EXPECT_EQ(grid.computerName(1), QStringLiteral("pc-b"));
    EXPECT_EQ(grid.ball(0), rl::GridPicture::GreyBall);
    EXPECT_EQ(grid.retry(0), rl::GridPicture::None);
    EXPECT_TRUE(grid.statusText(0).isEmpty());

    grid.setFailure(1, QStringLiteral("Agent not found"));
    grid.setRetry(1, rl::GridPicture::Retry);
    EXPECT_EQ(grid.ball(1), rl::GridPicture::RedBall);
    EXPECT_EQ(grid.statusColour(1), rl::kGridRed);
    EXPECT_EQ(cellData(grid, 1, rl::StatusGrid::kStatusColumn, Qt::ForegroundRole).value<QBrush>().color(),
              QColor(128, 0, 0));
    EXPECT_EQ(grid.retry(1), rl::GridPicture::Retry);

    // A new run starts every row grey again.
    grid.reset({QStringLiteral("pc-a"), QStringLiteral("pc-b")});
    EXPECT_EQ(grid.ball(1), rl::GridPicture::GreyBall);
    EXPECT_EQ(grid.retry(1), rl::GridPicture::None);
}

// What each cell shows of its row, as the view reads it: texts, tips, alignment, the status text's
// colour and the pictures, through a row's states.
TEST(StatusGrid, CellsAreDrawnFromTheirRow) {
    QTableView table;
    rl::StatusGrid grid(&table);
    grid.reset({QStringLiteral("pc-a"), QStringLiteral("a-long-computer-name.example.com")});
    grid.setFailure(1, QStringLiteral("Install Failed - Error 2"));
    grid.setStatusDetail(1, QStringLiteral("dpkg: error: dpkg frontend lock was locked by another process"));
    grid.setRetry(1, rl::GridPicture::Retry);
    using G = rl::StatusGrid;
    using M = rl::StatusGridModel;
    const int centre = int(Qt::AlignCenter);
    const int none = int(rl::GridPicture::None);
    const struct {
        int row, column, role;
        QVariant expected;
    } cases[] = {
        {0, G::kNumberColumn, Qt::DisplayRole, QStringLiteral("1")},
        {0, G::kNumberColumn, Qt::ToolTipRole, QStringLiteral("1")},
        {0, G::kNumberColumn, Qt::TextAlignmentRole, centre},
        {0, G::kBallColumn, M::kPictureRole, int(rl::GridPicture::GreyBall)},
        {0, G::kBallColumn, Qt::DisplayRole, QVariant()},
        {0, G::kNameColumn, Qt::DisplayRole, QStringLiteral("pc-a")},
        {0, G::kStatusColumn, Qt::DisplayRole, QString()},
        {0, G::kStatusColumn, Qt::ToolTipRole, QVariant()},
        {0, G::kStatusColumn, M::kColourRole, int(rl::kGridBlack)},
        {0, G::kRetryColumn, M::kPictureRole, none},
        {1, G::kNumberColumn, Qt::DisplayRole, QStringLiteral("2")},
        {1, G::kBallColumn, M::kPictureRole, int(rl::GridPicture::RedBall)},
        {1, G::kNameColumn, Qt::ToolTipRole, QStringLiteral("a-long-computer-name.example.com")},
        {1, G::kNameColumn, Qt::TextAlignmentRole, centre},
        {1, G::kNameColumn, M::kPictureRole, none},
        {1, G::kStatusColumn, Qt::DisplayRole, QStringLiteral("Install Failed - Error 2")},
        {1, G::kStatusColumn, Qt::ToolTipRole,
         QStringLiteral("Install Failed - Error 2\ndpkg: error: dpkg frontend lock was locked by another process")},
        {1, G::kStatusColumn, Qt::TextAlignmentRole, centre},
        {1, G::kStatusColumn, M::kColourRole, int(rl::kGridRed)},
        {1, G::kRetryColumn, M::kPictureRole, int(rl::GridPicture::Retry)},
        {1, G::kRetryColumn, Qt::DisplayRole, QVariant()},
        {2, G::kNameColumn, Qt::DisplayRole, QVariant()}, // no such row
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellData(grid, c.row, c.column, c.role), c.expected)
            << c.row << "," << c.column << " role " << c.role;
    EXPECT_EQ(grid.statusToolTip(1), cellData(grid, 1, G::kStatusColumn, Qt::ToolTipRole).toString());
    EXPECT_EQ(table.model()->flags(table.model()->index(1, G::kStatusColumn)),
              Qt::ItemIsEnabled | Qt::ItemIsSelectable);

    // A new status text ends the old one's tip.
    grid.setStatus(1, QStringLiteral("Attempting Connection..."), rl::kGridBlack);
    EXPECT_EQ(grid.statusToolTip(1), QStringLiteral("Attempting Connection..."));
    // Changes outside the grid change nothing.
    grid.setStatus(5, QStringLiteral("x"), rl::kGridRed);
    EXPECT_TRUE(grid.statusText(5).isEmpty());
}

TEST(StatusGrid, PaletteAndPictures) {
    EXPECT_EQ(rl::StatusGrid::paletteColour(0), QColor(0, 0, 0));
    EXPECT_EQ(rl::StatusGrid::paletteColour(2), QColor(0, 128, 0));
    EXPECT_EQ(rl::StatusGrid::paletteColour(4), QColor(128, 0, 0));
    EXPECT_EQ(rl::StatusGrid::paletteColour(6), QColor(128, 128, 0));
    const rl::GridPicture pictures[] = {rl::GridPicture::GreyBall,  rl::GridPicture::YellowBall,
                                        rl::GridPicture::GreenBall, rl::GridPicture::RedBall,
                                        rl::GridPicture::Retry,     rl::GridPicture::RetryDown};
    QList<QImage> drawn;
    for (const rl::GridPicture picture : pictures) {
        const QPixmap pixmap = rl::StatusGrid::picture(picture, 16);
        ASSERT_EQ(pixmap.size(), QSize(16, 16));
        for (const QImage& other : drawn)
            EXPECT_NE(pixmap.toImage(), other); // every picture tells itself apart
        drawn << pixmap.toImage();
    }
}

TEST(StatusGrid, ARowOutOfSightIsBroughtIntoView) {
    QTableView table;
    rl::StatusGrid grid(&table);
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("pc-%1").arg(i);
    grid.reset(names);
    table.resize(600, table.verticalHeader()->defaultSectionSize() * 8 + 2 * table.frameWidth());
    table.show();
    QCoreApplication::processEvents();
    const int shown = table.rowAt(table.viewport()->height() - 1) + 1;
    ASSERT_GT(shown, 2);

    // The next row below the view: four rows down.
    grid.bringIntoView(shown);
    EXPECT_EQ(table.rowAt(0), 4);
    // A row in sight: nothing moves.
    grid.bringIntoView(5);
    EXPECT_EQ(table.rowAt(0), 4);
    // A row far away (a retry): scrolled to, so the step's progress is seen.
    for (const int row : {35, 0}) {
        grid.bringIntoView(row);
        const int top = table.rowAt(0);
        const int bottom = table.rowAt(table.viewport()->height() - 1);
        EXPECT_TRUE(row >= top && row <= bottom) << row;
    }
}

// The retry column's edges in twips, where the grid shows it now.
struct RetrySpan {
    double left, right;
};
RetrySpan retrySpan(const QTableView& table) {
    const int left = table.columnViewportPosition(rl::StatusGrid::kRetryColumn);
    const int right = left + table.columnWidth(rl::StatusGrid::kRetryColumn);
    return {rl::twipsFromPixelsX(left, *table.viewport()), rl::twipsFromPixelsX(right, *table.viewport())};
}

TEST(StatusGrid, RetryClicksCountOnlyInTheRetryColumnAndOnRows) {
    QTableView table;
    rl::StatusGrid grid(&table);
    grid.reset({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const RetrySpan span = retrySpan(table);
    const double middle = (span.left + span.right) / 2;
    const struct {
        double x, y;
        int row;
    } cases[] = {
        {span.left, 0, 0},     {span.right - 1, 299, 0}, {middle, 300, 1}, {middle, 899, 2},
        {middle, 900, -1},     // below the last row
        {span.left - 1, 10, -1}, // left of the retry column
        {span.right, 10, -1},    // right of it
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.retryRowAt(c.x, c.y), c.row) << c.x << "," << c.y;
}

// A CHECK result is read whole in a grid wider than the design's columns, and the retry icon is
// hit where it is drawn.
TEST(StatusGrid, TheStatusColumnTakesTheFreeWidthAndTheRetryIconFollows) {
    QTableView table;
    rl::StatusGrid grid(&table);
    grid.reset({QStringLiteral("lab-pc1"), QStringLiteral("lab-pc2")});
    const int designStatus = table.columnWidth(rl::StatusGrid::kStatusColumn);
    table.resize(1000, 200);
    table.show();
    QCoreApplication::processEvents();
    const QString checked = QStringLiteral("Ver: 1.0.0, State: Running, Site: London, Suppressed?: No");
    grid.setStatus(0, checked, rl::kGridGreen);
    grid.setStatus(1, QStringLiteral("Computer not visible on network, may be off or firewalled..."),
                   rl::kGridRed);

    // The five columns fill the grid; the status column holds the result with room to spare.
    int sum = 0;
    for (int column = 0; column < 5; ++column)
        sum += table.columnWidth(column);
    EXPECT_EQ(sum, table.viewport()->width());
    EXPECT_GT(table.columnWidth(rl::StatusGrid::kStatusColumn), designStatus);
    for (int row = 0; row < 2; ++row) {
        const QString text = cellData(grid, row, rl::StatusGrid::kStatusColumn).toString();
        EXPECT_LT(table.fontMetrics().horizontalAdvance(text) + 8, table.columnWidth(rl::StatusGrid::kStatusColumn))
            << text.toStdString();
        // However narrow the window, the tip shows the whole text.
        EXPECT_EQ(cellData(grid, row, rl::StatusGrid::kStatusColumn, Qt::ToolTipRole).toString(), text);
    }
    EXPECT_EQ(cellData(grid, 1, rl::StatusGrid::kNameColumn, Qt::ToolTipRole).toString(), QStringLiteral("lab-pc2"));

    // The retry icon's cell is where the click counts; the design's fixed place (9500 twips) now
    // lies in the status column.
    const QRect icon = table.visualRect(table.model()->index(1, rl::StatusGrid::kRetryColumn));
    EXPECT_EQ(grid.retryRowAt(rl::twipsFromPixelsX(icon.center().x(), *table.viewport()),
                              rl::twipsFromPixelsY(icon.center().y(), *table.viewport())),
              1);
    EXPECT_EQ(grid.retryRowAt(9500, 10), -1);

    // A narrow grid keeps the design's status width and scrolls sideways to the retry column.
    table.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(table.columnWidth(rl::StatusGrid::kStatusColumn), designStatus);
}

} // namespace
