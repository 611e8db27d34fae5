/*
 * Turns a client status vector into an Error that carries its message lines, SQL code, GDS code,
 * SQLSTATE and the stack of the raise.
 */
#include "fbapi/error.h"

#include <execinfo.h>

#include "fbapi/client.h"

namespace fbapi {

Error::Error(const std::string& message, int sqlcode, long gdscode, std::vector<std::string> lines,
             std::string sqlstate)
    : std::runtime_error(message),
      sqlcode_(sqlcode),
      gdscode_(gdscode),
      lines_(std::move(lines)),
      sqlstate_(std::move(sqlstate)) {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    raisedAt_.assign(frames, frames + (count > 0 ? count : 0));
}

Error errorFromStatus(const ClientApi& api, const ISC_STATUS* status) {
    std::vector<std::string> lines;
    // fb_interpret moves this cursor on by one message per call and returns 0 at the end; status
    // itself stays at the start for the calls below.
    const ISC_STATUS* cursor = status;
    char buffer[1024];
    while (api.fb_interpret(buffer, sizeof buffer, &cursor) > 0) lines.emplace_back(buffer);
    const int sqlcode = static_cast<int>(api.isc_sqlcode(status));
    // Room for the five SQLSTATE characters and the terminating null.
    char state[6] = {};
    api.fb_sqlstate(state, status);
    std::string message;
    for (const auto& line : lines) {
        if (!message.empty()) message += '\n';
        message += line;
    }
    if (message.empty()) message = "Unknown Firebird error";
    return Error(message, sqlcode, static_cast<long>(status[1]), std::move(lines), state);
}

}  // namespace fbapi
