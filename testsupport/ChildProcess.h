#pragma once
// Runs part of a test in a forked child process, for limits or privileges that must not
// touch the test process itself. What the child's body returns comes back to the parent;
// anything that goes wrong in the child is a failure of the calling test, so that a check
// that fails there can never pass unseen.

#include <functional>
#include <string>
#include <vector>

namespace ZarvelTest {

// Runs body in a child process and returns the text it returned. A GoogleTest failure
// inside the child, an exception leaving body, a crash or an end without a report is
// added as a failure of the calling test; the text returned is then empty.
std::string inChildProcess(const std::function<std::string()>& body);

// The same in a child without root's privileges: when the test runs as root, the child
// takes the user and group "nobody" before body runs, and the directory `handOver` is
// first given to that user so that the child can work in it.
std::string inUnprivilegedChild(const std::string& handOver, const std::function<std::string()>& body);

// The same in a child that sees `directory` as an empty read-only file system, in a mount
// namespace of its own (the machine's directory is untouched), so that a program run by
// body cannot make anything there. `possible` tells whether this process could arrange
// it (it needs root's privileges); body does not run when it could not.
std::string inChildWithReadOnlyDirectory(const std::string& directory,
                                         const std::function<std::string()>& body, bool& possible);

// The same in a child that sees each of `directories` as an empty writable file system of
// its own (so two of them are the roots of two mounts), in a mount namespace of its own;
// `possible` as above.
std::string inChildWithFileSystemsAt(const std::vector<std::string>& directories,
                                     const std::function<std::string()>& body, bool& possible);

} // namespace ZarvelTest
