#pragma once
// Received bytes split into text lines (LF or CR LF ends a line), with a stated limit: a line may
// hold kMaxLine bytes; more without a line end raises BlockError, so a server that never ends its
// line costs at most the limit. The work is linear in the bytes received.
#include <cstddef>
#include <optional>
#include <string>

namespace tarnwick::block {

class LineBuffer {
public:
    static constexpr std::size_t kMaxLine = 1024 * 1024;

    void Append(const char* data, std::size_t size);
    // The next whole line without its line end; nothing until one has come.
    std::optional<std::string> Next();

private:
    std::string data_;
    std::size_t start_ = 0;    // where the next line begins
    std::size_t scanned_ = 0;  // bytes from start_ on already known to hold no LF
};

}  // namespace tarnwick::block
