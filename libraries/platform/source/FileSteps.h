#pragma once
// A test hook for crash and failure tests of the file layer. Every step that changes files
// (opening a file for writing, a write, a rename, a removal, a truncation, a sync) calls
// passFileStep first and is taken only when it returns true. The steps are counted from 1
// in the process:
// - ZARVEL_TEST_KILL_AT_STEP=N: the process kills itself with SIGKILL on reaching step N,
//   before that step is taken, so that a test can end a run at any chosen point of its
//   file work without timing;
// - ZARVEL_TEST_FAIL_AT_STEP=N[:ERRNO]: step N fails as the system would fail it, with that
//   error (a number or a name such as EIO; ENOSPC when none is given): passFileStep sets
//   errno, records it as the last file error and returns false.
// When the variables are unset (always, outside such tests) the hook does nothing.

namespace ZarvelPlatform {

// False when this step is to fail; errno and the last file error are then set.
[[nodiscard]] bool passFileStep();

// Reads the variables again and counts from zero: for tests that change them in-process.
void restartFileSteps();

} // namespace ZarvelPlatform
