#pragma once
// What the data logs of one run know of the names in their save directories, so that each
// of many data logs of one name stem costs as little as the first: where the last free
// number of each stem was found (the next probe starts there), and the working files of
// each directory, listed once. The writer of a run keeps one and lends it to every data log
// it writes (DataLog::setRunNames).
//
// Numbers below the one found free last were all taken when they were probed (or, for held
// names, given out by the run). While no file of the stem disappears during the run, they
// still are, and a probe from there finds what a probe from 0 would; a number freed below
// it is taken again only by a later run.

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace ZarvelCorelib {

class DataLogRunNames {
public:
    // Where the probe for a free number of a stem (a path without "-NN" and ending) starts:
    // the number found free last in this run, 0 at first. Held names are numbered among
    // final and held files, final names among final ones: each kind is kept apart.
    unsigned long long firstCandidate(const std::string& stem, bool held) const;
    void noteFree(const std::string& stem, bool held, unsigned long long number);

    // The working files of the wildcard pattern in a save directory as the run knows them,
    // null before they were listed. Once kept, they are kept up to date with the working
    // files that the run's data logs make and move away.
    const std::set<std::string>* workingFiles(const std::string& directory, const std::string& pattern) const;
    void keepWorkingFiles(const std::string& directory, const std::string& pattern,
                          const std::set<std::string>& names);
    // A working file was made in the directory, or moved away from it.
    void noteWorkingFile(const std::string& directory, const std::string& name);
    void forgetWorkingFile(const std::string& directory, const std::string& name);

private:
    std::unordered_map<std::string, unsigned long long> freeFinal_;
    std::unordered_map<std::string, unsigned long long> freeHeld_;
    // By directory and pattern.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> listings_;
};

} // namespace ZarvelCorelib
