#pragma once
// The rows that a block of an EXECUTE UVABLOCK statement returns with SUSPEND, written to the
// script's OUTPUT file: as text lines (delimited or in columns of fixed width) or as INSERT
// statements, in UTF-8 as the block's texts are. Made at the block's first SUSPEND while an OUTPUT
// file is open.
#include "tarnwick/block/interpreter/block.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {
class OutputState;
class TpFIBScript;
}  // namespace tarnwick

namespace tarnwick::block {

class TBlockOutputInfo {
public:
    TBlockOutputInfo(TpFIBScript& script, OutputState& out, TUVABlock& block);

    // Writes the output parameters' values as one row (after the header at the first row).
    void WriteRow();

private:
    std::string Cell(const TVar& var, bool quoted);

    TpFIBScript& script_;
    OutputState& out_;
    TUVABlock& block_;
    std::vector<TVar*> columns_;
    std::vector<std::size_t> widths_;  // characters, text format only
    std::string head_;                 // "INSERT INTO target (A, B) VALUES ("
    std::int64_t rows_ = 0;
};

}  // namespace tarnwick::block
