// The report functions. The report engine is a Windows component whose template and prepared
// report formats are not ours to read, so reports are not made here: the calls that have an
// answer without the engine give it, every other call is refused plainly.
#include "tarnwick/block/functions/outside_jobs.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block {

namespace {

constexpr const char* kNotSupported = "Reports are not supported on this platform";

[[noreturn]] void refuse() { throw BlockError(BlockError::Kind::Operation, kNotSupported); }

// ReportSource, Params, Options: NULL for a NULL source.
void uvac_CreateReport(CallContext& c) {
    c.result = Value();
    if (c.arg(0).isNull()) return;
    refuse();
}

// PreparedReport, FileName, ExportType, Options: an export type outside 0 to 10 is reported and
// gives false; the block goes on.
void uvac_ExportReport(CallContext& c) {
    c.result = Value::boolean(false);
    const Value& type = c.arg(2);
    if (type.isNull() || toInt64(type) < 0 || toInt64(type) > 10) {
        if (c.block)
            c.block->ReportRuntimeError(EUVABlockError("Unknown export type", c.block->CurrentStatement, {}));
        return;
    }
    refuse();
}

const BodyEntry kBodies[] = {
    {"uvac_CreateReport", uvac_CreateReport},
    {"uvac_ExportReport", uvac_ExportReport},
};

}  // namespace

std::span<const BodyEntry> reportBodies() { return kBodies; }

}  // namespace tarnwick::block
