// Fuzzes the line reading of block file streams: the input is written to a file, read back with
// uvac_fs_Readln until uvac_fs_Eof, and the lines with their line ends must give the file again.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/data/tests/fuzz_calls.h"
#include "tarnwick/block/runtime/convert.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarnwick::block;
using fuzz::Call;
using fuzz::Data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        data::RegisterDataBodies();
        data::RegisterBlockDataResolver([](TUVABlock*) { return &Data(); });
        char name[] = "/tmp/block_lines_fuzz_XXXXXX";
        close(mkstemp(name));
        std::atexit([] { std::remove(path.c_str()); });
        return std::string(name);
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    Call("uvac_SaveToFile", {Value::text(path), Value::text(input), Value::int32(0)});
    const Value h = Call("uvac_fs_OpenFile", {Value::text(path), Value::int32(0)});
    std::string again;
    while (!Call("uvac_fs_Eof", {h}).asBoolean()) {
        const std::string line = Call("uvac_fs_Readln", {h}).asText();
        const auto end = static_cast<std::size_t>(toInt64(Call("uvac_fs_Position", {h})));
        again += line;
        // What the line left out is its line end: LF, CR LF, or nothing at the end of the file.
        const std::string cut = input.substr(again.size(), end - again.size());
        if (cut != "\n" && cut != "\r\n" && !(cut.empty() && end == input.size())) std::abort();
        again += cut;
    }
    if (again != input) std::abort();
    Call("uvac_fs_CloseFile", {h});
    Data().Clear();
    return 0;
}
