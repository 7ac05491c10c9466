// The names of a writer's files: the save directory, the working name, the final name,
// and the leftover working files of earlier runs.

#include "DataLog.h"

#include "DataLogFile.h"
#include "FileTools.h"
#include "StringTools.h"

#include <atomic>

namespace ZarvelCorelib {

namespace {

const char* const workingEnding = ".make";
const std::size_t workingEndingLength = 5;
const char* const tamperedEnding = "-tampered.make";
const char* const heldEnding = ".pending";

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The name work of the process (DataLog::nameWork).
std::atomic<std::uint64_t> numbersProbed{0};
std::atomic<std::uint64_t> directoriesListed{0};

// n in decimal with at least two digits.
std::string pad2(unsigned long long n) {
    std::string digits = StringTools::toString(n);
    return StringTools::padLeft(digits, 2, '0');
}

} // namespace

std::string DataLog::fileNameBase() const {
    const std::string application = getSourceMeta("application");
    const std::string module = getSourceMeta("module");
    const std::string datatype = getSourceMeta("datatype");
    std::string base = application;
    if (module != application) {
        if (!base.empty())
            base += ".";
        base += module;
    }
    if (datatype != module) {
        if (!base.empty())
            base += ".";
        base += datatype;
    }
    return base;
}

std::string DataLog::dataFileName(const DateTime& time) const {
    std::uint64_t q = time.getMilliseconds();
    std::uint64_t fromRecord = 0;
    if (rotationMode_ == RotateByRecordTime && recordTime(fromRecord))
        q = fromRecord;
    if (q == 0 && meta_.count("source.time") != 0)
        q = getSourceTime().getMilliseconds();
    const std::uint64_t period = StringTools::toUInt64(getMeta("source.rotation-period"));
    const std::uint64_t interval = StringTools::toUInt64(getMeta("source.collection-interval"));
    if (interval > 0 && interval < period)
        q -= q % period;
    return lead_ + "-" + fileNameBase() + "-" + StringTools::toString(static_cast<unsigned long long>(q));
}

bool DataLog::isNameTaken(const std::string& stem) {
    // The sending client queues "X.data" as "X.send", replacing a file of that name, and
    // sets a queued file aside as "X.send.failsend" or "X.send.problem".
    static const char* const endings[] = {".data",         ".send",     ".send.failsend",
                                          ".send.problem", ".failsend", ".problem"};
    for (const char* ending : endings)
        if (FileTools::fileExists(stem + ending))
            return true;
    return false;
}

bool DataLog::isNumberTaken(const std::string& stem, unsigned long long number, bool held) {
    numbersProbed.fetch_add(1, std::memory_order_relaxed);
    const std::string numbered = stem + "-" + pad2(number);
    return isNameTaken(numbered) || (held && FileTools::fileExists(numbered + heldEnding));
}

std::string DataLog::firstFreeFinalName(const std::string& stem) {
    unsigned long long n = 0;
    while (isNumberTaken(stem, n, false))
        ++n;
    return stem + "-" + pad2(n) + ".data";
}

unsigned long long DataLog::firstFreeNumber(const std::string& stem, bool held) const {
    // Every number below where the run found the last free one was taken then: a run of
    // many logs of one stem probes each number about once, not once per log.
    unsigned long long n = runNames_ ? runNames_->firstCandidate(stem, held) : 0;
    while (isNumberTaken(stem, n, held))
        ++n;
    if (runNames_)
        runNames_->noteFree(stem, held, n);
    return n;
}

std::string DataLog::freeFinalName(const std::string& stem) const {
    return stem + "-" + pad2(firstFreeNumber(stem, false)) + ".data";
}

DataLog::NameWork DataLog::nameWork() {
    NameWork work;
    work.numbersProbed = numbersProbed.load(std::memory_order_relaxed);
    work.directoriesListed = directoriesListed.load(std::memory_order_relaxed);
    return work;
}

std::string DataLog::writeFileName(const DateTime& time) const {
    const std::string stem = dataFileName(time);
    if (!holdFiles_)
        return stem + workingEnding;
    // The number is free among the final names (so that the file can keep it when it is
    // published) and among the files held already. Given out, it is taken for the run's
    // later held names of the stem, also while its file is made in memory (keepHeldFiles).
    const unsigned long long number = firstFreeNumber(saveDir_ + stem, true);
    if (runNames_)
        runNames_->noteFree(saveDir_ + stem, true, number + 1);
    return stem + "-" + pad2(number) + heldEnding;
}

std::vector<std::string> DataLog::listHeldFiles(const std::string& directory, const std::string& lead,
                                                const std::string& application) {
    std::string folder = directory.empty() ? std::string(".") : directory;
    FileTools::addTrailingSeparator(folder);
    const std::string prefix = lead + "-" + application;
    std::vector<std::string> paths;
    for (const std::string& name : FileTools::listFiles(folder, prefix + "*" + heldEnding)) {
        // The application is the whole first part of the base: "." or "-" follows it.
        // Only a file that a writer made: a link at a held name is never published.
        const char next = name.size() > prefix.size() ? name[prefix.size()] : '\0';
        if ((next == '.' || next == '-') && DataLogFile::isRegularFile(folder + name))
            paths.push_back(folder + name);
    }
    return paths;
}

bool DataLog::isWorkingName(const std::string& name) {
    return endsWith(name, workingEnding);
}

std::string DataLog::publishHeldFile(const std::string& path) {
    const std::size_t endingLength = std::string(heldEnding).size();
    const std::size_t slash = path.rfind('/');
    const std::size_t dash = path.rfind('-');
    if (!endsWith(path, heldEnding) || dash == std::string::npos ||
        (slash != std::string::npos && dash < slash))
        return std::string();
    const std::string numbered = path.substr(0, path.size() - endingLength);
    const std::string target =
        isNameTaken(numbered) ? firstFreeFinalName(numbered.substr(0, dash)) : numbered + ".data";
    return FileTools::moveFile(path, target, false) ? target : std::string();
}

bool DataLog::makeReadyToOpenWriteFile(const std::string& saveDir, const std::string& lead, bool force,
                                       bool finalizeOld) {
    logger_.debug("DataLog::makeReadyToOpenWriteFile: Preparing with dir=\"%\", lead=\"%\", force=%, "
                  "finalize-old=%",
                  ParamStream::of(saveDir, lead, std::string(force ? "yes" : "no"),
                                  std::string(finalizeOld ? "yes" : "no")));
    saveDir_ = saveDir;
    FileTools::collapseDots(saveDir_);
    FileTools::addTrailingSeparator(saveDir_);
    lead_ = lead;
    if (force)
        prepareSaveDir();
    if (finalizeOld)
        finalizeOldFiles();
    logger_.debug("DataLog::makeReadyToOpenWriteFile: Prepared");
    return true;
}

void DataLog::prepareSaveDir() {
    if (FileTools::isDirectory(saveDir_))
        return;
    std::string path = saveDir_;
    FileTools::addTrailingSeparator(path);
    if (!FileTools::createPath(path) || !FileTools::isDirectory(saveDir_))
        ZARVEL_THROW(MakeReady_BadSaveDir,
                     "@data-log.make-ready.bad-savedir{Could not access/create save directory \"%\"};",
                     saveDir_);
}

void DataLog::finalizeOldFiles() {
    // The directory is listed once per run: the run's later logs take the working files
    // from what the run knows of them (a copy, as finishing them changes it).
    const std::string pattern = lead_ + "-" + fileNameBase() + "*" + workingEnding;
    const std::set<std::string>* known = runNames_ ? runNames_->workingFiles(saveDir_, pattern) : nullptr;
    std::set<std::string> names;
    if (known) {
        names = *known;
    } else {
        names = FileTools::listFiles(saveDir_.empty() ? std::string(".") : saveDir_, pattern);
        directoriesListed.fetch_add(1, std::memory_order_relaxed);
        if (runNames_)
            runNames_->keepWorkingFiles(saveDir_, pattern, names);
    }
    if (names.empty())
        return;
    const std::string current = dataFileName(DateTime(0)) + workingEnding;
    for (const std::string& name : names) {
        // A tampered backup is kept for inspection; it is never data.
        if (name == current || endsWith(name, tamperedEnding))
            continue;
        // A listing takes regular files only: one that is gone since is left out, as a
        // listing now would leave it out.
        if (known && !DataLogFile::isRegularFile(saveDir_ + name)) {
            runNames_->forgetWorkingFile(saveDir_, name);
            continue;
        }
        finalizeOldFile(name);
    }
}

void DataLog::finalizeOldFile(const std::string& name) {
    std::string target;
    if (!moveLeftover(name, target))
        logger_.warning("@file.move.file.fail{Failed to rename old file \"%\" to \"%\"};",
                        ParamStream::of(saveDir_ + name, target));
}

bool DataLog::moveLeftover(const std::string& name, std::string& target) {
    const std::string stem = saveDir_ + name.substr(0, name.size() - workingEndingLength);
    target = isNameTaken(stem) ? freeFinalName(stem) : stem + ".data";
    // A link, pipe or device under a working name is no data log: it is never published.
    if (!DataLogFile::isRegularFile(saveDir_ + name) || !FileTools::moveFile(saveDir_ + name, target, false))
        return false;
    if (runNames_)
        runNames_->forgetWorkingFile(saveDir_, name);
    return true;
}

} // namespace ZarvelCorelib
