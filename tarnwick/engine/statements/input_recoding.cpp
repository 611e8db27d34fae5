#include "tarnwick/engine/statements/input_recoding.h"

#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/statements/text_sets.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

constexpr std::size_t kReadSize = 65536;

}  // namespace

RecodingStream::RecodingStream(std::unique_ptr<TStream64> source, int fromCharset, int toCharset, std::string fileName,
                               std::size_t maxLine)
    : source_(std::move(source)), from_(fromCharset), to_(toCharset), fileName_(std::move(fileName)), maxLine_(maxLine) {}

bool RecodingStream::Fill() {
    if (!failure_.empty()) throw CharsetError(failure_);
    while (!ended_) {
        std::string block(kReadSize, '\0');
        const std::int64_t n = source_->Read(block.data(), static_cast<std::int64_t>(block.size()));
        if (n <= 0) ended_ = true;
        else raw_.append(block.data(), static_cast<std::size_t>(n));
        // Whole lines only: no set a connection takes has a line feed inside a character.
        const std::size_t end = ended_ ? raw_.size() : raw_.rfind('\n');
        if (end == std::string::npos) {
            if (raw_.size() <= maxLine_) continue;
            // everything before the line is given: Fill is asked for more only then
            std::string().swap(raw_);
            ended_ = true;
            failure_ = "Line " + std::to_string(line_) + " of file \"" + fileName_ + "\" is longer than " +
                       std::to_string(maxLine_) + " bytes";
            return false;
        }
        const std::size_t take = ended_ ? end : end + 1;
        std::string_view lines(raw_.data(), take);
        try {
            converted_.erase(0, given_);
            given_ = 0;
            converted_ += RecodeNaming(lines, from_, to_);
        } catch (const CharsetError&) {
            // The lines before the one that fails are read; the failure comes when the reader asks for more.
            for (std::size_t start = 0; start < lines.size();) {
                std::size_t stop = lines.find('\n', start);
                stop = stop == std::string_view::npos ? lines.size() : stop + 1;
                try {
                    converted_ += RecodeNaming(lines.substr(start, stop - start), from_, to_);
                } catch (const CharsetError& e) {
                    failure_ = std::string(e.what()) + ": line " + std::to_string(line_) + " of file \"" + fileName_ + "\"";
                    break;
                }
                ++line_;
                start = stop;
            }
            if (failure_.empty()) {   // every line alone converts after all
                raw_.erase(0, take);
                return true;
            }
            raw_.clear();
            ended_ = true;
            return given_ < converted_.size();   // Read raises the failure once it gave what it holds
        }
        line_ += std::count(lines.begin(), lines.end(), '\n');
        raw_.erase(0, take);
        return true;
    }
    return given_ < converted_.size();
}

std::int64_t RecodingStream::Read(void* buffer, std::int64_t count) {
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        if (given_ == converted_.size() && ((!failure_.empty() && done > 0) || !Fill())) {
            if (!failure_.empty() && done == 0) throw CharsetError(failure_);
            break;
        }
        const auto n = std::min<std::size_t>(converted_.size() - given_, static_cast<std::size_t>(count - done));
        std::memcpy(out + done, converted_.data() + given_, n);
        given_ += n;
        done += static_cast<std::int64_t>(n);
    }
    position_ += done;
    return done;
}

std::int64_t RecodingStream::Write(const void*, std::int64_t) { throw EStreamError("Stream write error"); }

std::int64_t RecodingStream::Seek(std::int64_t offset, int origin) {
    // The reader asks where it is and starts at the beginning; nothing else is read twice.
    if (offset == 0 && (origin == soCurrent || (origin == soBeginning && position_ == 0))) return position_;
    throw EStreamError("Stream seek error");
}

}  // namespace tarnwick
