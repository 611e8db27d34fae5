#pragma once
// One running copy per program folder: a Unix socket in the abstract
// namespace whose name is made from the folder's real path. It needs no
// file and no write access anywhere; the kernel drops the name when the
// process ends in any way, so a crashed copy never blocks the next one.
#include <string>

namespace corvane {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy from the same folder runs, or the guard could not be made.
    bool acquired() const { return fd_ >= 0; }
    // Why the guard could not be made when no other copy holds it (the system's reason);
    // empty when it was made or another copy holds it.
    const std::string& failure() const { return failure_; }
    // What the user is told when the guard was not made.
    std::string refusalMessage(const std::string& folder) const;

    // The socket's name (without the leading zero byte) for a folder: the same
    // for every spelling of one folder (links, "..", a trailing "/").
    static std::string socketName(const std::string& folder);

private:
    std::string failure_;
    int fd_ = -1;
};

}  // namespace corvane
