/*
 * Works through the process environment: the constructor notes both variables before it changes
 * either, and the destructor writes them back. As the environment belongs to the whole process,
 * objects of this kind have to be nested, never overlapping.
 */
#pragma once
// Points the process's local-settings store at a fresh temporary directory for one test
// and removes ZARVEL_ENV; both are restored when the object goes.

#include "TempDirectory.h"

#include <cstdlib>
#include <string>

namespace ZarvelTest {

class RegistryTestStore {
public:
    RegistryTestStore() {
        remember("ZARVEL_REGISTRY_ROOT", oldRoot_, hadRoot_);
        remember("ZARVEL_ENV", oldEnv_, hadEnv_);
        setenv("ZARVEL_REGISTRY_ROOT", root().c_str(), 1);
        unsetenv("ZARVEL_ENV");
    }
    ~RegistryTestStore() {
        restore("ZARVEL_REGISTRY_ROOT", oldRoot_, hadRoot_);
        restore("ZARVEL_ENV", oldEnv_, hadEnv_);
    }
    RegistryTestStore(const RegistryTestStore&) = delete;
    RegistryTestStore& operator=(const RegistryTestStore&) = delete;

    std::string root() const { return temp_ / "registry"; }
    const TempDirectory& temp() const { return temp_; }

private:
    // The flag tells a variable that was not set from one set to an empty text, so restore can
    // remove the first and write back the second.
    static void remember(const char* name, std::string& value, bool& had) {
        const char* current = std::getenv(name);
        had = current != nullptr;
        if (had)
            value = current;
    }
    static void restore(const char* name, const std::string& value, bool had) {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    // As a member it exists before the constructor body asks for root(), and it outlasts the
    // destructor body, which restores the variables.
    TempDirectory temp_;
    std::string oldRoot_, oldEnv_;
    bool hadRoot_ = false, hadEnv_ = false;
};

} // namespace ZarvelTest
