#pragma once
// A script file read in another character set than it is written in: INPUT of a file whose head
// says SET NAMES of a set other than its connection's reads it through this stream, line by line,
// so a file of any size is converted as it is read.
#include "tarnwick/engine/stream64.h"

#include <memory>
#include <string>

namespace tarnwick {

class RecodingStream : public TStream64 {
public:
    // Lines are converted whole, so the bytes of a line not yet ended are held: past maxLine of them
    // (by default the reader's longest statement) the reading ends with CharsetError naming the line,
    // as it does at a character the target set lacks. fileName: for the errors.
    static constexpr std::size_t kMaxLine = std::size_t{256} << 20;
    RecodingStream(std::unique_ptr<TStream64> source, int fromCharset, int toCharset, std::string fileName,
                   std::size_t maxLine = kMaxLine);

    std::int64_t GetSize() override { return 0; }   // unknown until read: the reader takes it as a plain file
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void*, std::int64_t) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;

private:
    bool Fill();   // converts the next lines; false at the end of the source

    std::unique_ptr<TStream64> source_;
    int from_, to_;
    std::string fileName_;
    std::size_t maxLine_;
    std::string raw_;         // read, not yet converted (no line end yet)
    std::string converted_;   // converted, not yet given
    std::size_t given_ = 0;   // of converted_
    std::int64_t position_ = 0;
    std::int64_t line_ = 1;
    bool ended_ = false;
    std::string failure_;     // the line that cannot be converted, once the lines before it are given
};

}  // namespace tarnwick
