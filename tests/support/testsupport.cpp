#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

namespace rltest {

TempDataFolders::TempDataFolders()
    : oldCommon_(qgetenv("RUNLINE_COMMON_APPDATA")), oldLocal_(qgetenv("RUNLINE_LOCAL_APPDATA")),
      hadCommon_(qEnvironmentVariableIsSet("RUNLINE_COMMON_APPDATA")),
      hadLocal_(qEnvironmentVariableIsSet("RUNLINE_LOCAL_APPDATA")), oldDesktop_(qgetenv("RUNLINE_DESKTOP")),
      hadDesktop_(qEnvironmentVariableIsSet("RUNLINE_DESKTOP")) {
    qputenv("RUNLINE_COMMON_APPDATA", common_.path().toUtf8());
    qputenv("RUNLINE_LOCAL_APPDATA", local_.path().toUtf8());
    qputenv("RUNLINE_DESKTOP", desktop_.path().toUtf8());
}

TempDataFolders::~TempDataFolders() {
    if (hadCommon_)
        qputenv("RUNLINE_COMMON_APPDATA", oldCommon_);
    else
        qunsetenv("RUNLINE_COMMON_APPDATA");
    if (hadLocal_)
        qputenv("RUNLINE_LOCAL_APPDATA", oldLocal_);
    else
        qunsetenv("RUNLINE_LOCAL_APPDATA");
    if (hadDesktop_)
        qputenv("RUNLINE_DESKTOP", oldDesktop_);
    else
        qunsetenv("RUNLINE_DESKTOP");
}

QString TempDataFolders::adminAllUsers() const {
    return common_.path() + QStringLiteral("/Quillmere/Runline Administrator");
}

QString TempDataFolders::adminPerUser() const {
    return local_.path() + QStringLiteral("/Quillmere/Runline Administrator");
}

ScriptedMessageBoxes::ScriptedMessageBoxes() {
    rl::seams().messageBox = [this](const rl::MessageBoxRequest& request) {
        shown_ << request;
        if (!answers_.empty()) {
            const rl::MsgAnswer next = answers_.front();
            answers_.pop_front();
            return next;
        }
        switch (request.buttons) {
        case rl::MsgButtons::YesNo:
        case rl::MsgButtons::YesNoCancel: return rl::MsgAnswer::Yes;
        case rl::MsgButtons::AbortRetryIgnore: return rl::MsgAnswer::Abort;
        case rl::MsgButtons::RetryCancel: return rl::MsgAnswer::Retry;
        default: return rl::MsgAnswer::Ok;
        }
    };
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    rl::seams().messageBox = [](const rl::MessageBoxRequest&) { return rl::MsgAnswer::Ok; };
}

QStringList ScriptedMessageBoxes::texts() const {
    QStringList list;
    for (const auto& request : shown_)
        list << request.text;
    return list;
}

FakeClock::FakeClock(const QDateTime& utc, int localOffsetSeconds) : utc_(utc.toUTC()), localOffset_(localOffsetSeconds) {
    rl::Seams& s = rl::seams();
    s.utcNow = [this] { return utc_; };
    s.localNow = [this] {
        // A fixed-offset zone: the local wall clock without depending on the machine's zone.
        return utc_.toTimeZone(QTimeZone(localOffset_));
    };
    s.monotonicMs = [this] { return monotonic_; };
    s.sleepMs = [this](int ms) {
        slept_ += ms;
        advanceMs(ms);
    };
}

FakeClock::~FakeClock() {
    rl::Seams& s = rl::seams();
    s.utcNow = [] { return QDateTime::currentDateTimeUtc(); };
    s.localNow = [] { return QDateTime::currentDateTime(); };
}

void FakeClock::advanceMs(qint64 ms) {
    utc_ = utc_.addMSecs(ms);
    monotonic_ += ms;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString fixturePath(const QString& relative) {
    return QDir(QStringLiteral(RUNLINE_FIXTURES_DIR)).filePath(relative);
}

} // namespace rltest
