// Parses any text as a block and runs it without a database: SQL statements fail as they do
// without a connection, everything the block computes itself runs. Blocks that may loop without
// end (WHILE, numeric FOR, nested blocks) are parsed but not run.
#include "tarnwick/block/errors.h"
#include "tarnwick/block/interpreter/block.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace tarnwick::block;

namespace {

bool MayLoopForever(std::string upper) {
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper.find("WHILE") != std::string::npos) return true;
    const auto first = upper.find("UVABLOCK");
    if (first != std::string::npos && upper.find("UVABLOCK", first + 1) != std::string::npos) return true;
    for (auto at = upper.find("FOR"); at != std::string::npos; at = upper.find("FOR", at + 1))
        if (upper.compare(at, 7, "FOREACH") != 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (MayLoopForever(text)) return 0;
    TUVABlock block;
    std::size_t seen = 0;
    block.OnSuspend = [&seen](TUVABlock& b) {
        for (const TVar* v : b.GetOutputParams()) seen += b.Value(*v).value().isNull() ? 0 : 1;
    };
    block.OnError = [&seen](TUVABlock&, const TUVAProcStatement*, const std::exception& e, bool) {
        seen += std::string(e.what()).size();
    };
    block.OnProgress = [&seen](TUVABlock&, const std::string& m) { seen += m.size(); };
    block.SetText(std::move(text));
    try {
        block.Prepare();
        if (block.IsPrepared()) block.Execute();
    } catch (const std::exception&) {
        // a parse that cannot go on, or a run-time error no EXCEPT part took: the block's way out
    }
    return 0;
}
