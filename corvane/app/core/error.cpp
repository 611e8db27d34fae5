/*
 * Captures the stack trace during construction, before a throw unwinds the frames.
 */
#include "corvane/app/core/error.h"

#include "corvane/app/core/stack_trace.h"

namespace corvane {

Error::Error(const std::string& message) : std::runtime_error(message), trace_(captureStackTrace(1)) {}

}  // namespace corvane
