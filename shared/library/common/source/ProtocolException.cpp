/*
 * Pairs each protocol code with its text and passes the table to composeMessage under the heading
 * "Protocol/Network".
 */
#include "ProtocolException.h"

#include <iterator>

namespace Zarvel {

std::string ProtocolException::message() const {
    // Static, so all calls share one table. Each row carries its code because position alone would
    // not do: no code 14 is defined, so PR_THREAD_ERROR (15) stands at index 14.
    static const CodeRow rows[] = {
        {TM_NONE, "No exception!"},
        {PR_MEM, "Out of memory."},
        {PR_MULTIPLE, "Multiple instances are not allowed."},
        {PR_FATAL, "A fatal error occured."},
        {PR_TYPE_LENGTH, "Illegal length of type."},
        {PR_SEND, "Unable to send."},
        {PR_RECEIVE, "Unable to receive."},
        {PR_MISSING_LOGGER, "The protocol logger has not been registered."},
        {PR_SOCKET_CLOSED, "Socket closed/socket error."},
        {PR_TYPE, "Wrong type received."},
        {PR_UNKNOWN, "An unknown error has occured."},
        {PR_INVALID_JOB_NO, "Job-number is out of range."},
        {PR_CANNOT_RUN, "Could not run job."},
        {PR_PROCESS_ERROR, "Error while running process."},
        {PR_THREAD_ERROR, "Error while running thread."},
        {PR_JOB_UNDEF, "Job not defined."},
    };
    return composeMessage("Protocol/Network", rows, std::size(rows));
}

} // namespace Zarvel
