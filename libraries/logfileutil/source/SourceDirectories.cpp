#include "SourceDirectories.h"

#include "SourceFileHandling.h"

namespace Zarvel {

using ZarvelPlatform::DirectoryAnchor;

SourceDirectories::SourceDirectories(const std::string& runDirectory) : runDirectory_(runDirectory) {
    if (runDirectory_.empty())
        return;
    run_ = std::make_unique<DirectoryAnchor>(withoutTrailingSeparators(runDirectory_));
    runIdentity_ = directoryIdentity(*run_);
}

SourceDirectories::Place SourceDirectories::place(const std::string& directory, const std::string& identity) {
    const auto key = std::make_pair(directory, identity);
    const auto known = known_.find(key);
    if (known != known_.end())
        return known->second;
    const Place found = lookUp(directory, identity);
    known_[key] = found;
    return found;
}

bool SourceDirectories::isSpeltAsRun(const std::string& directory) const {
    return !runDirectory_.empty() && spelledDirectory(directory) == spelledDirectory(runDirectory_);
}

SourceDirectories::Place SourceDirectories::lookUp(const std::string& directory,
                                                   const std::string& identity) const {
    const DirectoryAnchor named(directory);
    if (!identity.empty()) {
        if (!runIdentity_.empty() && identity == runIdentity_)
            return Place::Run;
        if (named.isOpen() && directoryIdentity(named) == identity)
            return Place::Other;
        // The run's own directory that cannot be opened: its files cannot be reached, and
        // the run says so.
        if (run_ && !run_->isOpen() && isSpeltAsRun(directory))
            return Place::Run;
        return Place::Gone;
    }
    if (run_) {
        const bool same =
            named.isOpen() && run_->isOpen() ? named.isSameDirectory(*run_) : isSpeltAsRun(directory);
        if (same)
            return Place::Run;
    }
    return named.isOpen() ? Place::Other : Place::Gone;
}

} // namespace Zarvel
