// Reads any bytes as the lines of an outside file (INSERTEX data, SET PARAMFILE) within limits the
// first two bytes pick, from a regular file or from a pipe (read as a stream) as the third byte
// says. The lines must be the bytes split at LF with one CR before it dropped; the first line past
// the limit, or a file past the size limit, ends the reading with its error.
#include "tarnwick/engine/line_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using tarnwick::LineFile;

namespace {

std::vector<std::string> Expected(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // A plain array: the exit handler runs after every static object's destructor.
    static char folder[] = "/tmp/line_file_fuzz_XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(folder)) std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return true;
    }();
    (void)made;
    const std::size_t maxLine = data[0] % 64;
    const std::uint64_t maxBytes = data[1] * 16u;   // 0: no size limit
    const bool pipe = data[2] & 1;
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

    std::string path = std::string(folder) + "/f.txt";
    int ends[2] = {-1, -1};
    if (pipe) {
        // Small inputs fit the pipe's buffer: all is written before the reading starts.
        if (text.size() > 60000 || ::pipe(ends) != 0) return 0;
        if (::write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
        ::close(ends[1]);
        path = "/dev/fd/" + std::to_string(ends[0]);
    } else {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    LineFile file(path, maxLine, maxBytes);
    if (!file.IsOpen()) std::abort();
    std::vector<std::string> got;
    for (std::string line; file.Next(line);) got.push_back(line);
    if (ends[0] >= 0) ::close(ends[0]);

    const std::vector<std::string> want = Expected(text);
    if (got.size() > want.size()) std::abort();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) std::abort();
    const bool tooLarge = maxBytes > 0 && text.size() > maxBytes;
    std::size_t firstLong = want.size();
    for (std::size_t i = 0; i < want.size() && firstLong == want.size(); ++i)
        if (want[i].size() > maxLine) firstLong = i;
    if (tooLarge) {
        if (file.Error().find("is larger than") == std::string::npos) std::abort();
        if (!pipe && !got.empty()) std::abort();
    } else if (firstLong < want.size()) {
        if (got.size() != firstLong || file.Error() != "Line #" + std::to_string(firstLong + 1) + " of file \"" + path +
                                                          "\" is longer than " + std::to_string(maxLine) + " bytes.")
            std::abort();
    } else if (!file.Error().empty() || got.size() != want.size()) {
        std::abort();
    }
    return 0;
}
