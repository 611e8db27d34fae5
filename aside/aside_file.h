#pragma once
// A file replaced as a whole. The bytes go to a temporary in the folder the target really lives in
// (a symbolic link is followed, so the link stays and its target gets the text) and only Commit
// renames it over the target: a killed writer leaves the old file whole or no file, never a part.
// The new file keeps what the user set on the old one: its mode, and its owner where the system
// allows it. A target that is no regular file (a device, a FIFO) is written in place, and its
// errors are reported like any other. A writable file in a folder where no file can be created is
// built in the temporary folder ($TMPDIR, else /tmp) and copied over the file at Commit: its mode
// and owner stay, but a writer killed during that copy leaves it part written.
#include <stdexcept>
#include <string>
#include <string_view>

namespace aside {

// A failed system call on a file: what() is "<path>: <the system's text>".
class FileError : public std::runtime_error {
public:
    FileError(std::string path, int code);
    const std::string& Path() const noexcept { return path_; }
    int Code() const noexcept { return code_; }
    std::string Reason() const;

private:
    std::string path_;
    int code_;
};

struct Options {
    // false: a link at the name is replaced, not followed (archive extraction stays in its folder).
    bool followLinks = true;
    // fsync before the rename, so that a power loss too leaves the old file or the new one.
    bool sync = false;
    // Remove what dead writers left in the folder first (off when the caller already did).
    bool sweep = true;
};

// Where a write to path lands: a chain of symbolic links followed to the name it ends at, existing
// or not. Other names come back as they are.
std::string FinalName(const std::string& path);

class AsideFile {
public:
    explicit AsideFile(const std::string& path, Options options = {});
    ~AsideFile();
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;

    // The name written, after links.
    const std::string& Target() const noexcept { return target_; }
    // The name to write to: the temporary, or the target itself when it is written in place.
    const std::string& WritePath() const noexcept { return inPlace_ ? target_ : temp_; }
    bool InPlace() const noexcept { return inPlace_; }
    // A regular file stood at the target (a writer that appends copies it first).
    bool Existed() const noexcept { return existed_; }
    // A descriptor open for writing WritePath() (a device or FIFO is opened on the first call).
    int Fd();
    // Closes the descriptor, for a writer that writes by name and keeps many files aside at once.
    void Close();
    // Writes all bytes at the descriptor's position.
    void Write(std::string_view bytes);
    // Puts the written file in place (or closes the device); raises FileError on failure.
    void Commit();

private:
    std::string target_;
    std::string temp_;
    Options options_;
    int fd_ = -1;
    bool inPlace_ = false;
    bool existed_ = false;
    bool committed_ = false;
    bool copyOver_ = false;   // temp_ lies in the temporary folder: Commit copies it over the target
    void CopyOver();
};

// Replaces the contents of path with bytes, as AsideFile does.
void WriteWholeFile(const std::string& path, std::string_view bytes, Options options = {});

// Puts a file this process finished under another name (from) at path as AsideFile would: renamed
// when it can be, else copied; from is gone afterwards.
void PlaceFile(const std::string& from, const std::string& path, Options options = {});

// The folder for files built where the target's folder takes none: $TMPDIR, else /tmp.
std::string TempFolder();

// The temporaries' names tell their writer's process ("items.dbf.tmp-4242-Ab12Cd"), so that a
// later writer can tell the leftovers of a writer that died from a live one's and remove them.
// NamePattern gives the name for target with mkstemp's XXXXXX still in it.
std::string NamePattern(const std::string& target);
// Removes the leftovers in folder ("" = the current one) whose writer no longer runs: files, and
// folders a writer staged its files in.
void RemoveDeadLeftovers(const std::string& folder);

}  // namespace aside
