// Text concatenation in blocks: one assignment of 1||1||...||1 with 40,000 and 400,000 operands,
// parsed and run by the block interpreter. Prints the parse and run times, the bytes per operand
// and the peak memory, so that growth that is not linear in the result's length shows at once.
#include "block_timing.h"
#include "tarnwick/block/runtime/convert.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace tarnwick::block;

namespace {

long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void Measure(int operands) {
    std::string text = "EXECUTE UVABLOCK RETURNS (N INTEGER) AS DECLARE X VARIANT; BEGIN X = 1";
    for (int i = 1; i < operands; ++i) text += "||1";
    text += "; N = uvac_Length(X); SUSPEND; END";
    TUVABlock block;
    int length = 0;
    block.OnSuspend = [&length](TUVABlock& b) {
        length = static_cast<int>(toInt64(b.FindValue("N")->value()));
    };
    const auto start = std::chrono::steady_clock::now();
    const double run = bench::TimeBlockRun(block, text);
    const double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%8d operands: prepare %.3f s, run %.3f s, result %d characters%s, peak memory %ld MB\n", operands,
                all - run, run, length, length == operands ? "" : " (WRONG)", PeakKb() / 1024);
}

}  // namespace

int main() {
    for (int operands : {40000, 400000}) Measure(operands);
    return 0;
}
