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

    // False when another copy from the same folder holds the lock (or the lock file cannot be opened).
    bool acquired() const { return fd_ >= 0; }
    const std::string& lockFile() const { return lockFile_; }

    // The folder with every "/", "\" and blank removed, cut to its rightmost
    // 259 characters when it has 260 or more: the copy's name, written into the lock file.
    static std::string guardName(std::string_view folder);

private:
    std::string lockFile_;
    int fd_ = -1;
};

}  // namespace corvane
