/*
 * Puts the given box lines between fixed version lines and a successful ending.
 */
#include "MoltrapSandbox.h"

namespace MoltrapTest {

// Box lines must end with their own newline, since "#" follows directly.
std::string dump(const std::string& boxLines) {
    return "# dll=Version 6.30 of 2023-Nov-07 (Build 3045)\n"
           "# driver=Version 6.31 of 2024-Jan-09 (Build 3046)\n" +
           boxLines + "#\n# exitcode=0\n";
}

} // namespace MoltrapTest
