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

private:
    std::string name_;
    std::unique_ptr<ZarvelPlatform::NamedLock> lock_;
    bool held_ = false;
};

} // namespace Zarvel
