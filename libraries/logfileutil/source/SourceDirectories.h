#pragma once
// Where a source file named by a run journal or by the list of pending handlings lies,
// against the run that reads the record: in the run's own source directory, in another
// source directory that is still where the record names it, or in a directory that the
// run cannot see (nothing can be opened at the recorded name, or another directory is
// there now). The one answer to "is this the run's directory" for both records.
//
// Directories are told apart by what they are, not by how they are spelt: a record names
// each directory with its identity (device and inode, directoryIdentity; compared by the
// inode alone, as a remount changes the device; where the recorded name still holds the
// recorded device and inode, that directory is meant, since two file systems may share an
// inode), so that a renamed source directory is still the run's directory, and a
// directory made anew at an old name is not the one recorded. Records of earlier versions carry no identity: their directory is compared
// with the run's as a directory where both can be opened (else it cannot be seen).
//
// A directory that cannot be seen is not proven gone (unmounted, moved aside, rotated):
// what the records say of its files is kept, never forgotten, for a run that sees it.

#include "DirectoryAnchor.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Zarvel {

class SourceDirectories {
public:
    enum class Place {
        Run,   // the run's source directory: its files are the run's to handle
        Other, // another directory, still at the recorded name: kept for a run over it
        Away   // the recorded directory cannot be seen: kept until a run sees it
    };
    struct Found {
        Place place = Place::Away;
        // Why an Away directory cannot be seen: the system's reason for the recorded name,
        // or that another directory is at that name now.
        std::string reason;
    };

    // The run's source directory as its paths begin ("" when the run has none).
    explicit SourceDirectories(const std::string& runDirectory);

    // The run's source directory held open (not open when it cannot be opened); null when
    // the run has none.
    const ZarvelPlatform::DirectoryAnchor* run() const { return run_.get(); }
    // Its identity ("" when it cannot be opened).
    const std::string& runIdentity() const { return runIdentity_; }

    // The place of a record's directory, as the record spells it, with the identity it
    // recorded ("" for a record of an earlier version). Each directory is looked at once.
    const Found& place(const std::string& directory, const std::string& identity);

private:
    Found lookUp(const std::string& directory, const std::string& identity) const;

    std::unique_ptr<ZarvelPlatform::DirectoryAnchor> run_;
    std::string runIdentity_;
    std::map<std::pair<std::string, std::string>, Found> known_;
};

} // namespace Zarvel
