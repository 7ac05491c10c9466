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
    if (name_.empty())
        return false;
    lock_.reset(new ZarvelPlatform::NamedLock(name_));
    if (lock_->acquire() != ZarvelPlatform::NamedLock::Result::Acquired) {
        lock_.reset();
        return false;
    }
    held_ = true;
    return true;
}

bool Monopoly::relax() {
    if (!held_)
        return true;
    if (!lock_->release())
        return false;
    lock_.reset();
    held_ = false;
    return true;
}

} // namespace Zarvel
