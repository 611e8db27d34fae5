/*
 * Gives bodies to the built-in functions that need the running block, which they reach through
 * call.block to report progress or read its last error. BlockFunctionTable puts these bodies into
 * a copy of the common function list, and each TUVABlock passes that table to its evaluation
 * context.
 */
#include "tarnwick/block/interpreter/block_functions.h"

#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/convert.h"

#include <string_view>
#include <vector>

namespace tarnwick::block {

namespace {

void Progress(CallContext& call) {
    // Set before the early return, so the argument comes back unchanged even when progress is
    // turned off.
    call.result = call.arg(0);
    TUVABlock* block = call.block;
    if (!block || (block->Parsed() && (block->Parsed()->Options & bo::NoProgress))) return;
    block->ReportProgress(call.arg(0).isNull() ? std::string("<NULL>") : toText(call.arg(0)));
}

const TUVABlockError* LastOf(const CallContext& call) { return call.block ? call.block->LastError() : nullptr; }

void ErrorMessage(CallContext& call) {
    const TUVABlockError* e = LastOf(call);
    call.result = e ? Value::text(e->Message) : Value();
}

void ErrorSqlCode(CallContext& call) {
    const TUVABlockError* e = LastOf(call);
    call.result = e ? Value::int32(e->SQLCode) : Value();
}

void ErrorName(CallContext& call) {
    const TUVABlockError* e = LastOf(call);
    call.result = e ? Value::text(e->Name) : Value();
}

struct BlockBody {
    std::string_view name;
    Body body;
};

constexpr BlockBody kBlockBodies[] = {
    {"uvac_Progress", Progress},       {"uvac_GetLastError", ErrorMessage}, {"uvac_err_Message", ErrorMessage},
    {"uvac_err_SQLCode", ErrorSqlCode}, {"uvac_err_Name", ErrorName},
};

}  // namespace

std::span<const BoundFunction> BlockFunctionTable() {
    // Built once and kept for the life of the program, so the returned span stays valid.
    static const std::vector<BoundFunction> table = [] {
        std::vector<BoundFunction> t = boundFunctions();
        for (BoundFunction& f : t)
            for (const BlockBody& b : kBlockBodies)
                if (f.name == b.name) f.body = b.body;
        return t;
    }();
    return table;
}

}  // namespace tarnwick::block
