#pragma once
// The one error type of the Firebird access layer.
#include <ibase.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace fbapi {

struct ClientApi;

// A failure reported by the client library (or by the layer itself, with
// sqlcode and gdscode 0). what() is the client's full message text, its lines
// joined by "\n", as isql prints them.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, int sqlcode = 0, long gdscode = 0,
          std::vector<std::string> lines = {}, std::string sqlstate = {});

    int sqlcode() const noexcept { return sqlcode_; }
    long gdscode() const noexcept { return gdscode_; }   // first GDS code of the status vector
    const std::vector<std::string>& lines() const noexcept { return lines_; }
    const std::string& sqlstate() const noexcept { return sqlstate_; }
    // The return addresses of the stack where the error was made, innermost first (its own
    // constructor included): a host that logs it later, on another thread, still shows the raise.
    const std::vector<void*>& raisedAt() const noexcept { return raisedAt_; }

private:
    int sqlcode_;
    long gdscode_;
    std::vector<std::string> lines_;
    std::string sqlstate_;
    std::vector<void*> raisedAt_;
};

// Builds the error of a failed status vector (status[1] != 0).
Error errorFromStatus(const ClientApi& api, const ISC_STATUS* status);

// Throws errorFromStatus when the status vector reports a failure.
inline void check(const ClientApi& api, const ISC_STATUS* status) {
    if (status[0] == 1 && status[1] != 0) throw errorFromStatus(api, status);
}

}  // namespace fbapi
