/*
 * Runs the lab script as root for tests and gives this process the lab's names. The constructor
 * takes a machine-wide file lock, runs the script's check and start, and then moves this process
 * into a mount namespace of its own, where /etc/hosts and /etc/nsswitch.conf are the lab's files
 * under kLabDir. Later script calls, including the destructor's stop, pass the saved descriptor of
 * the machine's namespace so that nsenter runs them there. ShellStartUp uses Lab::run to replace
 * the account's start-up files on one computer and to put them back when it goes.
 */
#include "tests/support/lab.h"

#include "common/agentpackage.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <QThread>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace rltest {

namespace {

const QString kLabDir = QStringLiteral("/run/rllab-test");
// The lab uses the machine's network: one lab at a time on the machine, whichever checkout runs it.
constexpr char kLabLock[] = "/run/runline-lab.lock";
// The constructor tries the lock once a second, waited 0 through 600, so up to 601 tries (about
// ten minutes).
constexpr int kLockWaitSeconds = 600;

QString labScript() {
    return QDir(QStringLiteral(RUNLINE_FIXTURES_DIR "/../../scripts"))
        .absoluteFilePath(QStringLiteral("lab"));
}

QProcessEnvironment labEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LAB_PREFIX"), QStringLiteral("rllab"));
    environment.insert(QStringLiteral("LAB_DIR"), kLabDir);
    environment.insert(QStringLiteral("LAB_USER"), Lab::user());
    environment.insert(QStringLiteral("LAB_PASSWORD"), Lab::password());
    // The prefix, folder and account go to every script call through the environment, not as
    // arguments.
    environment.insert(QStringLiteral("LAB_LOCKED"), QStringLiteral("1"));
    return environment;
}

int runScript(const QStringList& arguments, QByteArray* output, int originalMounts = -1,
              int timeoutMs = 120000) {
    QProcess process;
    process.setProcessEnvironment(labEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Started and stopped in the machine's own mount namespace, never in the test's private one.
    if (originalMounts >= 0)
        process.start(
            QStringLiteral("nsenter"),
            QStringList{QStringLiteral("--mount=/proc/%1/fd/%2").arg(::getpid()).arg(originalMounts),
                        QStringLiteral("/bin/bash"), labScript()} +
                arguments);
    else
        process.start(QStringLiteral("/bin/bash"), QStringList{labScript()} + arguments);
    // When the time runs out the script is killed; the kill gives a crash exit, so the caller sees
    // -1 rather than an exit code.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

QString Lab::user() {
    return QStringLiteral("runline");
}

QString Lab::password() {
    return QStringLiteral("Lab-Passw0rd");
}

Lab::Lab(int computers) : count_(computers) {
    if (::geteuid() != 0) {
        skipReason_ = QStringLiteral("the lab of managed computers needs root");
        return;
    }
    // O_CLOEXEC keeps the lock out of the scripts and programs started here, so only this process
    // holds it, and closing it in the destructor releases it.
    lock_ = ::open(kLabLock, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    bool locked = false;
    for (int waited = 0; lock_ >= 0 && waited <= kLockWaitSeconds; ++waited) {
        // LOCK_NB makes a held lock fail at once instead of blocking, so the wait is bounded by
        // the loop.
        if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
            locked = true;
            break;
        }
        QThread::sleep(1);
    }
    if (!locked) {
        skipReason_ = QStringLiteral("another run kept the lab for %1 s").arg(kLockWaitSeconds);
        return;
    }
    QByteArray output;
    if (runScript({QStringLiteral("check")}, &output) != 0) {
        skipReason_ = QStringLiteral("the lab cannot run here: ") + QString::fromLocal8Bit(output).trimmed();
        return;
    }
    // This must be opened before the unshare below, while the process still sees the machine's
    // namespace. The destructor and run() use it to reach the lab's processes there.
    originalMounts_ = ::open("/proc/self/ns/mnt", O_RDONLY);
    // Set before start, so the destructor runs stop even when start fails halfway.
    started_ = true;
    if (runScript({QStringLiteral("start"), QString::number(computers)}, &output) != 0) {
        skipReason_ = QStringLiteral("the lab did not start: ") + QString::fromLocal8Bit(output).trimmed();
        failed_ = true;
        return;
    }
    // The lab's names for this process only.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(QByteArray(kLabDir.toLocal8Bit() + "/hosts").constData(), "/etc/hosts", nullptr, MS_BIND,
                nullptr) != 0 ||
        ::mount(QByteArray(kLabDir.toLocal8Bit() + "/nsswitch.conf").constData(), "/etc/nsswitch.conf",
                nullptr, MS_BIND, nullptr) != 0) {
        skipReason_ = QStringLiteral("the lab's names cannot be given to the test");
        failed_ = true;
        return;
    }
    available_ = true;
}

Lab::~Lab() {
    if (started_)
        runScript({QStringLiteral("stop")}, nullptr, originalMounts_);
    if (originalMounts_ >= 0)
        ::close(originalMounts_);
    if (lock_ >= 0)
        ::close(lock_);
}

QStringList Lab::computers() const {
    QStringList names;
    for (int i = 1; i <= count_; ++i)
        names << QStringLiteral("lab-pc%1").arg(i);
    return names;
}

int Lab::run(const QString& computer, const QString& command, QByteArray* output) const {
    // The command goes through the script's exec as a /bin/sh -c argument and gets 60 s instead of
    // the default 120 s.
    return runScript(
        {QStringLiteral("exec"), computer, QStringLiteral("/bin/sh"), QStringLiteral("-c"), command}, output,
        originalMounts_, 60000);
}

namespace {

QString labUserHome() {
    return QStringLiteral("/home/") + Lab::user();
}

} // namespace

ShellStartUp::ShellStartUp(const Lab& lab, const QString& computer, const QString& script)
    : lab_(lab), computer_(computer) {
    // For each of .bashrc and .profile, an existing file is first copied aside with -p (keeping
    // its mode and times) as .lab-saved, then overwritten with the quoted script. A failed write
    // exits 1, and the trailing true keeps a missing file from failing the command.
    EXPECT_EQ(
        lab_.run(computer_, QStringLiteral("cd %1 && for f in .bashrc .profile; do [ -e $f ] && cp -p $f "
                                           "$f.lab-saved; printf '%s\\n' %2 > $f || exit 1; done; true")
                                .arg(labUserHome(), rl::shellQuote(script))),
        0);
}

ShellStartUp::~ShellStartUp() {
    // A saved file is moved back. A file that had no saved copy was created by the constructor and
    // is removed.
    lab_.run(computer_,
             QStringLiteral("cd %1 && for f in .bashrc .profile; do if [ -e $f.lab-saved ]; then mv "
                            "$f.lab-saved $f; else rm -f $f; fi; done")
                 .arg(labUserHome()));
}

} // namespace rltest
