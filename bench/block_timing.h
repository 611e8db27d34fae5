#pragma once
// Times one run of a block's text; an error the block reports raises after the run.
#include "tarnwick/block/interpreter/block.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace bench {

inline double TimeBlockRun(tarnwick::block::TUVABlock& block, const std::string& text) {
    using namespace tarnwick::block;
    std::string error;
    block.OnError = [&error](TUVABlock&, const TUVAProcStatement*, const std::exception& e, bool) { error = e.what(); };
    block.SetText(text);
    block.Prepare();
    if (!block.IsPrepared()) throw std::runtime_error("the bench block does not parse");
    const auto start = std::chrono::steady_clock::now();
    block.Execute();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!error.empty()) throw std::runtime_error(error);
    return seconds;
}

}  // namespace bench
