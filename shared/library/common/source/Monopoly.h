#pragma once
// Keeps a second copy of a program from running: a lock named across processes that
// one holder at a time can take.

#include <memory>
#include <string>

namespace ZarvelPlatform {
class NamedLock;
}

namespace Zarvel {

class Monopoly {
public:
    explicit Monopoly(const std::string& name);
    virtual ~Monopoly();
    Monopoly(const Monopoly&) = delete;
    Monopoly& operator=(const Monopoly&) = delete;

    // Refused while the guard is taken; "/" and "\" in the name become "_".
    bool setName(const std::string& name);
    // Takes the guard: false when another holder has it (or it cannot be made).
    bool enforce();
    // Gives the guard back; true when it was not taken.
    bool relax();

    const std::string& name() const { return name_; }
    bool isHeld() const { return held_; }
    // After a failed enforce(): whether another holder has the guard, or else why it
    // could not be made (in the system's words).
    bool heldElsewhere() const { return heldElsewhere_; }
    const std::string& failure() const { return failure_; }
    // After enforce(): when the lock file went to the temporary directory because the
    // system's lock directory cannot be used, a text naming both and the reason, for the
    // program to say; empty otherwise.
    const std::string& fallback() const { return fallback_; }
    // The lock file that stands for the guard.
    std::string lockPath() const;

private:
    std::string name_;
    bool heldElsewhere_ = false;
    std::string failure_;
    std::string fallback_;
    std::unique_ptr<ZarvelPlatform::NamedLock> lock_;
    bool held_ = false;
};

} // namespace Zarvel
