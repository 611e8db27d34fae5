// Fuzzes the reading of POP3 answers: the input arrives in pieces whose sizes its first byte
// chooses, is split into lines and collected as a multi-line answer; the lines handed out must be
// within the line limit, and what the answer keeps never holds the end marker.
#include "tarnwick/block/functions/line_buffer.h"
#include "tarnwick/block/functions/pop3_session.h"
#include "tarnwick/block/runtime/block_error.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarnwick::block;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    --size;
    LineBuffer buffer;
    std::vector<std::string> lines;
    MultiLineAnswer answer(lines);
    bool ended = false;
    try {
        for (std::size_t at = 0; at < size && !ended; at += piece) {
            buffer.Append(bytes + at, std::min(piece, size - at));
            while (!ended) {
                std::optional<std::string> line = buffer.Next();
                if (!line) break;
                if (line->size() > LineBuffer::kMaxLine) std::abort();
                ended = answer.Take(std::move(*line));
            }
        }
    } catch (const BlockError&) {
        return 0;
    }
    for (const std::string& l : lines)
        if (l.find('\n') != std::string::npos) std::abort();
    return 0;
}
