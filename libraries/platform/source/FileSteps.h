#pragma once
// A test hook for crash tests of the file layer. Every step that changes files (a write
// to a file stream, opening a file for writing, a rename, a removal, a truncation, a
// sync) calls passFileStep first. When the environment variable ZARVEL_TEST_KILL_AT_STEP
// holds a number N above 0, the process kills itself with SIGKILL on reaching step N,
// before that step is taken: a test can so end a run at any chosen point of its file
// work, without timing. When the variable is unset (always, outside such tests) the hook
// does nothing.

namespace ZarvelPlatform {

void passFileStep();

} // namespace ZarvelPlatform
