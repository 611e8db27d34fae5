#pragma once
// Lines of an outside text file (INSERTEX data, SET PARAMFILE), read through a buffer within
// stated limits, so that a device or a huge file ends in an error, not in all the memory there
// is: a regular file's size is checked before anything is read, any other file is read until its
// end or past the limit, and a FIFO is opened without waiting for its writer.
#include <cstdint>
#include <string>

namespace tarnwick {

class LineFile {
public:
    // maxLine: the longest line, without its end; maxBytes: the most bytes read in all (0: any).
    LineFile(const std::string& path, std::size_t maxLine, std::uint64_t maxBytes = 0);
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    bool IsOpen() const noexcept { return fd_ >= 0; }
    // The next line without its LF (and a CR before it); false at the end of the file, and on a
    // read failure or past a limit, when Error() says why.
    bool Next(std::string& line);
    const std::string& Error() const noexcept { return error_; }

private:
    bool Fill();

    std::string path_;
    int fd_ = -1;
    std::size_t maxLine_;
    std::uint64_t maxBytes_;
    std::uint64_t read_ = 0;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::uint64_t lineNo_ = 0;
    bool ended_ = false;
    std::string error_;
};

}  // namespace tarnwick
