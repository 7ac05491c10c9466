/*
 * Keeps two in-memory records: one number per stem, overwritten by noteFree and read by
 * firstCandidate, and one name set per directory and pattern, filled by keepWorkingFiles and then
 * edited by the note and forget calls. Nothing here reads the disk.
 */
#include "DataLogRunNames.h"

#include "StringTools.h"

namespace ZarvelCorelib {

unsigned long long DataLogRunNames::firstCandidate(const std::string& stem, bool held) const {
    const auto& numbers = held ? freeHeld_ : freeFinal_;
    const auto found = numbers.find(stem);
    return found == numbers.end() ? 0 : found->second;
}

void DataLogRunNames::noteFree(const std::string& stem, bool held, unsigned long long number) {
    (held ? freeHeld_ : freeFinal_)[stem] = number;
}

const std::set<std::string>* DataLogRunNames::workingFiles(const std::string& directory,
                                                           const std::string& pattern) const {
    const auto found = listings_.find(std::make_pair(directory, pattern));
    // Points into the map, so later note and forget calls change the set the caller sees.
    return found == listings_.end() ? nullptr : &found->second;
}

void DataLogRunNames::keepWorkingFiles(const std::string& directory, const std::string& pattern,
                                       const std::set<std::string>& names) {
    listings_[std::make_pair(directory, pattern)] = names;
}

void DataLogRunNames::noteWorkingFile(const std::string& directory, const std::string& name) {
    // An empty pattern sorts first, so this lands on the directory's first listing; an unlisted
    // directory gets none and stays null for workingFiles.
    for (auto listing = listings_.lower_bound({directory, std::string()});
         listing != listings_.end() && listing->first.first == directory; ++listing)
        // As a listing takes it: a name with a backslash never.
        if (name.find('\\') == std::string::npos && StringTools::wildcardMatch(name, listing->first.second))
            listing->second.insert(name);
}

void DataLogRunNames::forgetWorkingFile(const std::string& directory, const std::string& name) {
    // No pattern test is needed: erasing an absent name does nothing.
    for (auto listing = listings_.lower_bound({directory, std::string()});
         listing != listings_.end() && listing->first.first == directory; ++listing)
        listing->second.erase(name);
}

} // namespace ZarvelCorelib
