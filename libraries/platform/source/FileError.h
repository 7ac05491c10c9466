#pragma once
// The reason of the last file or socket step that failed in the calling thread, in the
// system's own words ("No space left on device"), for error messages that say why. Every
// step of this layer that fails records its error number here before it returns false;
// a step that succeeds leaves the last reason as it was.

#include <string>

namespace ZarvelPlatform {

// Records the error number of a step that just failed (errno when 0 is given).
void setLastFileError(int code = 0);
// Forgets the last failed step, so that a reason found afterwards belongs to the steps
// taken since.
void clearLastFileError();
// The error number of the last failed step; 0 when none failed in this thread.
int lastFileError();
// The system's text of the last failed step's error; empty when none failed.
std::string lastFileErrorText();
// The system's text of an error number.
std::string errorText(int code);

} // namespace ZarvelPlatform
