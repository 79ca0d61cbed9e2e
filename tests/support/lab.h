#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rltest {

/// The lab of managed computers (scripts/lab) for one test program: started in the constructor,
/// stopped in the destructor. While it runs, this process resolves the lab's names through the
/// lab's hosts file only (a mount namespace of its own, so the machine's files stay as they are and
/// no name leaves the machine). available() is false, with the reason in skipReason(), when this
/// machine cannot run it (not root, no namespaces). One lab runs on the machine at a time: a second
/// one waits for the first to stop.
class Lab {
public:
    explicit Lab(int computers = 3);
    ~Lab();
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    bool available() const { return available_; }
    /// The machine could run the lab but it did not start: a fault, not a reason to skip.
    bool failed() const { return failed_; }
    QString skipReason() const { return skipReason_; }

    static QString user();
    static QString password();
    /// lab-pc1 .. lab-pcN: reachable, with the account and a desktop session.
    QStringList computers() const;
    static QString offComputer() { return QStringLiteral("lab-off"); }
    static QString silentComputer() { return QStringLiteral("lab-nopong"); }
    static QString wrongPasswordComputer() { return QStringLiteral("lab-badpass"); }
    static QString manglingComputer() { return QStringLiteral("lab-mangle"); }

    /// Runs a shell command as root inside a computer; its exit status, and its output.
    int run(const QString& computer, const QString& command, QByteArray* output = nullptr) const;

private:
    int count_;
    bool available_ = false;
    bool started_ = false;
    bool failed_ = false;
    QString skipReason_;
    int originalMounts_ = -1;
    int lock_ = -1;
};

/// The account's shell start-up files (~/.bashrc, ~/.profile) on a computer hold the given script
/// while the guard lives, as a computer set up with a login banner has them.
class ShellStartUp {
public:
    ShellStartUp(const Lab& lab, const QString& computer, const QString& script);
    ~ShellStartUp();
    ShellStartUp(const ShellStartUp&) = delete;
    ShellStartUp& operator=(const ShellStartUp&) = delete;

private:
    const Lab& lab_;
    QString computer_;
};

} // namespace rltest
