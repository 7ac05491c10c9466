/*
 * Holds a NamedLock from a successful enforce() until relax() or the destructor gives it back. The
 * name cannot change in between, so the guard released is the one taken.
 */
#include "Monopoly.h"

#include "NamedLock.h"

namespace Zarvel {

Monopoly::Monopoly(const std::string& name) {
    setName(name);
}

Monopoly::~Monopoly() {
    relax();
}

bool Monopoly::setName(const std::string& name) {
    if (lock_)
        return false;
    name_ = name;
    for (char& c : name_) {
        if (c == '/' || c == '\\')
            c = '_';
    }
    return true;
}

bool Monopoly::enforce() {
    if (held_)
        return true;
    heldElsewhere_ = false;
    failure_.clear();
    fallback_.clear();
    if (name_.empty()) {
        failure_ = "the guard has no name";
        return false;
    }
    lock_.reset(new ZarvelPlatform::NamedLock(name_));
    const ZarvelPlatform::NamedLock::Result result = lock_->acquire();
    // Read before the result is checked, because a failed attempt destroys lock_ below and its
    // texts with it.
    fallback_ = lock_->fallbackNote();
    if (result != ZarvelPlatform::NamedLock::Result::Acquired) {
        heldElsewhere_ = result == ZarvelPlatform::NamedLock::Result::AlreadyExists;
        failure_ = lock_->failureReason();
        lock_.reset();
        return false;
    }
    held_ = true;
    return true;
}

std::string Monopoly::lockPath() const {
    return ZarvelPlatform::NamedLock(name_).filePath();
}

bool Monopoly::relax() {
    if (!held_)
        return true;
    // A failed release keeps lock_ and held_, so the guard still counts as taken and relax() can
    // be called again.
    if (!lock_->release())
        return false;
    lock_.reset();
    held_ = false;
    return true;
}

} // namespace Zarvel
