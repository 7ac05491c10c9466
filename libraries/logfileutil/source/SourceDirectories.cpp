#include "SourceDirectories.h"

#include "FileError.h"
#include "SourceFileHandling.h"

namespace Zarvel {

using ZarvelPlatform::DirectoryAnchor;

SourceDirectories::SourceDirectories(const std::string& runDirectory) {
    if (runDirectory.empty())
        return;
    run_ = std::make_unique<DirectoryAnchor>(withoutTrailingSeparators(runDirectory));
    runIdentity_ = directoryIdentity(*run_);
}

const SourceDirectories::Found& SourceDirectories::place(const std::string& directory,
                                                         const std::string& identity) {
    const auto key = std::make_pair(directory, identity);
    const auto known = known_.find(key);
    if (known != known_.end())
        return known->second;
    return known_[key] = lookUp(directory, identity);
}

SourceDirectories::Found SourceDirectories::lookUp(const std::string& directory,
                                                   const std::string& identity) const {
    if (!identity.empty() && sameDirectoryIdentity(identity, runIdentity_)) {
        if (identity == runIdentity_)
            return {Place::Run, std::string()};
        // The inode alone does not tell directories of two file systems apart (the roots of
        // two mounts share theirs): where the recorded name still holds exactly the recorded
        // directory, device and all, and that is not the run's, the record means that one.
        const DirectoryAnchor named(directory);
        if (named.isOpen() && directoryIdentity(named) == identity && !named.isSameDirectory(*run_))
            return {Place::Other, std::string()};
        return {Place::Run, std::string()};
    }
    const DirectoryAnchor named(directory);
    if (!named.isOpen())
        return {Place::Away, ZarvelPlatform::lastFileErrorText()};
    if (!identity.empty())
        return sameDirectoryIdentity(identity, directoryIdentity(named))
                   ? Found{Place::Other, std::string()}
                   : Found{Place::Away, "another directory is at that path now"};
    // A record of an earlier version: the directory at the recorded name is the one.
    if (run_ && run_->isOpen() && named.isSameDirectory(*run_))
        return {Place::Run, std::string()};
    return {Place::Other, std::string()};
}

} // namespace Zarvel
