#pragma once

// The wizard's four directory queries: the domain this computer belongs to, the one connection of
// the wizard, and the containers and computers directly below one directory object. Every wait on
// the directory runs off the user-interface thread while the window goes on answering.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform::directory {
class Connection;
}

namespace rl {

/// One container found below a directory object.
struct DirectoryContainer {
    QString name;
    QString adsPath;
};

/// One computer found below a directory object; a value the directory does not hold is empty.
struct DirectoryComputer {
    QString name;
    QString adsPath;
    QString dnsHostName;
    QString operatingSystem;
};

/// The seven containers left out of the walk unless system containers are asked for: each is
/// compared with the lower-case ADsPath from its tenth character on ("=" after "LDAP://" and the
/// two-letter type), as far as the text goes.
const QStringList& systemContainerTexts();
bool isSystemContainer(const QString& adsPath);

class DirectoryQueries {
public:
    DirectoryQueries();
    ~DirectoryQueries();
    DirectoryQueries(const DirectoryQueries&) = delete;
    DirectoryQueries& operator=(const DirectoryQueries&) = delete;

    /// The wizard's status line (UpdateStatus).
    std::function<void(const QString&)> updateStatus;
    /// What Yes to the "structure has changed" offer of GetComputers does: empty the computer
    /// list and re-read the directory.
    std::function<void()> refreshRequested;

    QString DomainADsPath;
    QString DomainNetBIOSName;
    bool IncludeSystemOUs = false;

    /// Finds the domain: the root DSE's naming contexts, the domain object, and the NetBIOS name
    /// of the partitions container's entry for it. False (after its message) when it cannot.
    bool GetDomainName();
    /// Opens the wizard's connection and proves it with a probe of the domain.
    bool ConnectToAD();
    /// The containers directly below path (system containers only when IncludeSystemOUs);
    /// nothing (after a message) when the query failed. An empty list when there are none.
    std::optional<QList<DirectoryContainer>> GetOUs(const QString& path);
    /// The computers directly below path; nothing when the query failed (after a message, or
    /// after the offer to re-read the directory when path no longer exists).
    std::optional<QList<DirectoryComputer>> GetComputers(const QString& path);

    /// How many of the calls above are waiting on the directory now (calls made while one waits
    /// nest).
    int activeCalls() const { return activeCalls_; }

    /// The query texts, as the directory is asked them.
    static QString ousQueryText(const QString& path);
    static QString computersQueryText(const QString& path);

private:
    void status(const QString& text);
    std::shared_ptr<platform::directory::Connection> connection_;
    int activeCalls_ = 0;
};

} // namespace rl
