/*
 * Loads a shared library for the lifetime of the object and looks up its entry points, turning
 * loader failures into exceptions. Both kinds of lookup end in lookup(), with ordinals first
 * turned into symbol names.
 */
#include "RuntimeLibrary.h"

#include <dlfcn.h>

namespace ZarvelPlatform {
namespace {

// The text of the last dynamic-loader error, or an empty text.
std::string loaderError() {
    // dlerror also clears the error it returns, so a second call would find nothing.
    const char* text = dlerror();
    return text == nullptr ? std::string() : std::string(text);
}

} // namespace

RuntimeLibrary::RuntimeLibrary(const std::string& name) : name_(name), handle_(nullptr) {
    loaderError(); // forget an earlier error so that the one below is ours
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        std::string reason = loaderError();
        // Throwing here means the destructor does not run, so dlclose never gets a null handle.
        throw Load_NotFound("cannot load the runtime library \"" + name + "\"" +
                            (reason.empty() ? std::string() : ": " + reason));
    }
}

RuntimeLibrary::~RuntimeLibrary() {
    // The library may be unloaded now, so addresses obtained from it must not outlive this object.
    dlclose(handle_);
}

void* RuntimeLibrary::entryByName(const std::string& symbol) const {
    return lookup(symbol, "\"" + symbol + "\"");
}

void* RuntimeLibrary::entryByOrdinal(unsigned ordinal) const {
    std::string symbol = ordinalSymbol(ordinal);
    return lookup(symbol, "\"" + symbol + "\" (ordinal " + std::to_string(ordinal) + ")");
}

std::string RuntimeLibrary::ordinalSymbol(unsigned ordinal) {
    return "ordinal_" + std::to_string(ordinal);
}

void* RuntimeLibrary::lookup(const std::string& symbol, const std::string& description) const {
    void* address = dlsym(handle_, symbol.c_str());
    if (address == nullptr)
        throw Bind_NotFound("the runtime library \"" + name_ + "\" has no entry point " + description);
    return address;
}

} // namespace ZarvelPlatform
