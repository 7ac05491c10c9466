#pragma once
// A vendor runtime loaded by its fixed library name and its entry points bound by name
// or by ordinal.
//
// The library is looked up on the normal library search path (LD_LIBRARY_PATH, the
// cache, the default directories), the way a program that was linked against it would
// find it. All of its symbols are resolved when it is loaded.
//
// Ordinals: a runtime that is bound by ordinal exports every numbered entry point as a
// C symbol named "ordinal_" followed by the number in decimal without leading zeros,
// so ordinal 72 is the symbol "ordinal_72". ordinalSymbol() gives that name.

#include <stdexcept>
#include <string>

namespace ZarvelPlatform {

class RuntimeLibrary {
public:
    // Base of the errors below; what() is a complete sentence that names the library
    // (and the entry point), ready to be printed on standard error.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The library could not be found or loaded.
    class Load_NotFound : public Error {
    public:
        using Error::Error;
    };
    // The library has no such entry point.
    class Bind_NotFound : public Error {
    public:
        using Error::Error;
    };

    // The exit status of a program that cannot start because its runtime or one of its
    // entry points is missing: the dynamic loader's own status for a missing library.
    static constexpr int MissingExitStatus = 127;

    // Loads the library; throws Load_NotFound.
    explicit RuntimeLibrary(const std::string& name);
    ~RuntimeLibrary();
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    const std::string& name() const { return name_; }

    // The address of an exported symbol; throws Bind_NotFound.
    void* entryByName(const std::string& symbol) const;
    // The address of a numbered entry point (see ordinalSymbol); throws Bind_NotFound.
    void* entryByOrdinal(unsigned ordinal) const;

    // The same as typed function pointers, e.g. bindByOrdinal<int (*)(int)>(72).
    template <typename Function> Function bindByName(const std::string& symbol) const {
        return reinterpret_cast<Function>(entryByName(symbol));
    }
    template <typename Function> Function bindByOrdinal(unsigned ordinal) const {
        return reinterpret_cast<Function>(entryByOrdinal(ordinal));
    }

    // The symbol name that carries an ordinal: "ordinal_72" for 72.
    static std::string ordinalSymbol(unsigned ordinal);

private:
    void* lookup(const std::string& symbol, const std::string& description) const;

    std::string name_;
    void* handle_;
};

} // namespace ZarvelPlatform
