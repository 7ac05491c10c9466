#pragma once
// The machine description file of a stand-in runtime: one statement per line, a keyword
// and the rest of the line; blank lines and lines whose first non-blank character is
// "#" are passed over, a carriage return at the end of a line is ignored.

#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>

namespace ZarvelStandIn {

class DescriptionFile {
public:
    // The description does not follow its format; what() gives the line and the reason.
    class Read_Malformed : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Takes one statement: its keyword and the rest of the line without surrounding
    // blanks; throws Read_Malformed with the reason.
    using StatementReader = std::function<void(const std::string& keyword, const std::string& rest)>;

    enum class Outcome {
        Unset,   // the variable is unset or empty: nothing was read
        Read,    // every statement was read
        Unusable // the file could not be read or is malformed (reported on standard error)
    };

    // Hands every statement to readStatement in file order; throws Read_Malformed with the
    // line number before the reason.
    static void read(std::istream& in, const StatementReader& readStatement);

    // Reads the file named by the environment variable `variable`. When it is unusable, a
    // message naming the library, the file, the variable, the line and the reason goes to
    // standard error.
    static Outcome readNamedBy(const char* variable, const char* libraryName,
                               const StatementReader& readStatement);

    // The machine of the file named by `variable`, filled by a Reader constructed over it
    // (one whose readStatement takes each statement): an empty machine when the variable
    // is unset or empty, none when the file is unusable.
    template <typename Machine, typename Reader>
    static std::optional<Machine> readMachine(const char* variable, const char* libraryName) {
        Machine machine;
        Reader reader(machine);
        Outcome outcome = readNamedBy(variable, libraryName,
                                      [&reader](const std::string& keyword, const std::string& rest) {
                                          reader.readStatement(keyword, rest);
                                      });
        if (outcome == Outcome::Unusable)
            return std::nullopt;
        return machine;
    }
};

} // namespace ZarvelStandIn
