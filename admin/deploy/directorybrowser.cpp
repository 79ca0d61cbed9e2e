/*
 * Keeps one process-wide browser factory and builds browsers from it; while no factory is set,
 * createDirectoryBrowser gives nullptr.
 */
#include "admin/deploy/directorybrowser.h"

namespace rl {
namespace {

DirectoryBrowserFactory& factory() {
    // Empty until setDirectoryBrowserFactory fills it.
    static DirectoryBrowserFactory registered;
    return registered;
}

} // namespace

void setDirectoryBrowserFactory(DirectoryBrowserFactory newFactory) {
    factory() = std::move(newFactory);
}

bool directoryBrowserAvailable() {
    return static_cast<bool>(factory());
}

std::unique_ptr<DirectoryBrowser> createDirectoryBrowser(frmDeploy& wizard) {
    return factory() ? factory()(wizard) : nullptr;
}

} // namespace rl
