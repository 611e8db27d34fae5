#pragma once
// Asks the update service whether a newer version of the program exists:
// GET /update.x?product=velmar&version=<current>; an empty answer means none,
// an XML answer (root "version": major, minor, patch, revision, message) is
// saved as updateinfo.dat in the updates folder and compared part by part.
#include "corvane/updater/service_client.h"

#include <array>
#include <atomic>
#include <string>

namespace corvane::updater {

class VersionCheck {
public:
    VersionCheck(ServiceLink& link, UpdaterHost& host, const UpdaterTimes& times = {});

    // True when the check completed (also when there is no newer version).
    bool query();
    void cancel() { cancelled_ = true; }

    bool newVersionFound() const { return newVersionFound_; }
    const std::string& serverMessage() const { return serverMessage_; }
    const std::string& serverVersion() const { return serverVersion_; }

    // "a.b.c.d" into four numbers; false when it is not that.
    static bool parseVersion(const std::string& text, std::array<int, 4>& parts);

private:
    bool readAnswerFile(const std::string& path, const std::array<int, 4>& current);

    UpdaterHost& host_;
    ProgressSink noProgress_;
    std::atomic<bool> cancelled_{false};
    ServiceClient client_;
    bool newVersionFound_ = false;
    std::string serverMessage_;
    std::string serverVersion_;
};

}  // namespace corvane::updater
