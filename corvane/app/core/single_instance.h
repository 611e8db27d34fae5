#pragma once
// One running copy per program folder: an exclusive flock on the lock file
// "Corvane.lock" in that folder. The kernel drops the lock when the process
// ends in any way, so a crashed copy never blocks the next one.
#include <string>
#include <string_view>

namespace corvane {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy from the same folder holds the lock, or the lock could not be taken.
    bool acquired() const { return fd_ >= 0; }
    // Why the lock could not be taken when no other copy holds it (the system's reason);
    // empty when it was taken or another copy holds it.
    const std::string& failure() const { return failure_; }
    // What the user is told when the lock was not taken.
    std::string refusalMessage(const std::string& folder) const;
    const std::string& lockFile() const { return lockFile_; }

    // The folder with every "/", "\" and blank removed, cut to its rightmost
    // 259 characters when it has 260 or more: the copy's name, written into the lock file.
    static std::string guardName(std::string_view folder);

private:
    std::string lockFile_;
    std::string failure_;
    int fd_ = -1;
};

}  // namespace corvane
