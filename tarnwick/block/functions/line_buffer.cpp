#include "tarnwick/block/functions/line_buffer.h"

#include "tarnwick/block/runtime/block_error.h"

namespace tarnwick::block {

namespace {

[[noreturn]] void TooLong() {
    throw BlockError(BlockError::Kind::Operation,
                     "The server sent a line longer than " + std::to_string(LineBuffer::kMaxLine) + " bytes");
}

}  // namespace

void LineBuffer::Append(const char* data, std::size_t size) {
    // Lines handed out are dropped once they are the larger part, so each byte moves at most once more.
    if (start_ > 0 && start_ >= data_.size() - start_) {
        data_.erase(0, start_);
        start_ = 0;
    }
    data_.append(data, size);
}

std::optional<std::string> LineBuffer::Next() {
    const std::size_t lf = data_.find('\n', start_ + scanned_);
    if (lf == std::string::npos) {
        scanned_ = data_.size() - start_;
        if (scanned_ > kMaxLine + 1) TooLong();  // room for the CR of a line end still to come
        return std::nullopt;
    }
    std::size_t end = lf;
    if (end > start_ && data_[end - 1] == '\r') --end;
    if (end - start_ > kMaxLine) TooLong();
    std::string line = data_.substr(start_, end - start_);
    start_ = lf + 1;
    scanned_ = 0;
    return line;
}

}  // namespace tarnwick::block
