#pragma once
// The conversation with the update service: check-auth, setup, init, the
// download of each package into the updates folder, and the end of the
// session with "fix" (the data were taken) or "end" (only released).
//
// Request order of a run: checkauth, setup, init, query 0..n-1, end; after
// the load checkauth and fix (or end when fix is refused).
#include "corvane/updater/run_state.h"
#include "corvane/updater/service_client.h"

#include <functional>
#include <string>

namespace corvane::updater {

class ServiceProtocol {
public:
    ServiceProtocol(ServiceClient& client, UpdaterHost& host, ProgressSink& progress, RunState& state);

    bool logon();
    bool getServerSetup();
    bool initUpdate();
    bool downloadPackage(int index, std::string& fileName);
    bool downloadPackages();
    // evenIfNotLoggedOn: the service may hold a session no log-on of ours reported
    // (every check-auth starts one), and a cancel cut that log-on short.
    bool endSession(bool fix, bool evenIfNotLoggedOn = false);
    // Connects and logs on; mayFix() is asked right before the fix goes out (false: a cancel
    // came first; the session is released with "end" and the result is false).
    bool commitServerSession(const std::function<bool()>& mayFix);

    // The settings dialog's account test; message gets the last answer or the reason.
    bool testConnection(const std::string& hostName, const std::string& user, const std::string& password,
                        const std::string& valueName, std::string& collTime, std::string& message);
    // Why the test's failing request got no answer (the transport's reason, or an account the
    // service's code page cannot hold); empty when it got one.
    const std::string& testTransportError() const { return testTransportError_; }

    // The packages of a run: updates folder + "pkg" + index + ".udb".
    static std::string packageFileName(const std::string& updatesFolder, int index);
    // Deletes *.udb and *.sq of the updates folder; raises updater::Error when listing fails.
    static void clearUpdatesFolder(UpdaterHost& host);

private:
    // Connects and logs on (unless the steps log on themselves), runs steps,
    // and always releases the session; an exception is logged after failureText.
    bool withSession(const std::string& failureText, const std::function<bool()>& steps,
                     const std::string& hostOverride = {}, bool ownLogon = false,
                     bool endAfterCancelledLogon = false);
    bool readCollTime(const std::string& answer, std::string* collTime);
    void task(const std::string& text);

    ServiceClient& client_;
    UpdaterHost& host_;
    ProgressSink& progress_;
    RunState& state_;
    std::string testTransportError_;
    bool checkAuthSent_ = false;  // by the log-on of the current session
};

}  // namespace corvane::updater
