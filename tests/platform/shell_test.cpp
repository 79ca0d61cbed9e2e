// The desktop's opener as the console starts it for a document or an address.
#include "platform/shell.h"

#include "tests/support/testsupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A descriptor left open without close-on-exec (as a library leaves its sockets) does not reach the
// program: a browser opened during a deployment run would otherwise keep its SSH connections open.
TEST(PlatformShell, TheOpenerInheritsOnlyTheStandardStreams) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString report = folder.filePath(QStringLiteral("inherited"));
    const QString opener = folder.filePath(QStringLiteral("xdg-open"));
    // The opener tells which of the descriptors in question it holds.
    ASSERT_TRUE(rltest::putBytes(opener, "#!/bin/sh\n"
                                         "for fd in 0 1 2 $RL_LEAKED; do\n"
                                         "  [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd\n"
                                         "done > \"$RL_REPORT\"\n"
                                         "exit 0\n"));
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + oldPath);
    qputenv("RL_LEAKED", QByteArray::number(leaked));
    qputenv("RL_REPORT", QFile::encodeName(report));

    EXPECT_TRUE(platform::openWithDesktop(QStringLiteral("https://127.0.0.1/")));
    EXPECT_EQ(rltest::fileBytes(report), QByteArray("0 1 2 "));

    qputenv("PATH", oldPath);
    ::close(leaked);
}

} // namespace
