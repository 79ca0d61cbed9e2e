#pragma once

#include <QStringList>

#include <functional>
#include <memory>

namespace rl {

class frmDeploy;

/// The directory way of choosing computers (page 1 of the wizard). The wizard is built without it;
/// the directory part of the console supplies one through setDirectoryBrowserFactory, and until it
/// does the directory option stays disabled and says the directory is not set up.
class DirectoryBrowser {
public:
    virtual ~DirectoryBrowser() = default;
    /// Next on page 0 with the directory method, page 1 already shown: find the domain, connect,
    /// and fill the tree from the cache files or the directory.
    virtual void enter() = 0;
    /// The selected computers' names in the order of the model (the confirmation list's order).
    virtual QStringList selectedComputers() const = 0;
};

using DirectoryBrowserFactory = std::function<std::unique_ptr<DirectoryBrowser>(frmDeploy&)>;

/// Every wizard opened afterwards gets a browser from this factory; an empty factory removes it.
void setDirectoryBrowserFactory(DirectoryBrowserFactory factory);
bool directoryBrowserAvailable();
std::unique_ptr<DirectoryBrowser> createDirectoryBrowser(frmDeploy& wizard);

} // namespace rl
