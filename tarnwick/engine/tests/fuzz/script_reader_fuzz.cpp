// Reads and splits any bytes as a script: given as text, as a file stream and
// scrambled into a protected file. The first byte picks the way, the
// protected file's key and, for streams, a small statement-size limit.
#include "tarnwick/engine/script_splitter.h"
#include "tarnwick/engine/stream64.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarnwick;

namespace {

// Drives ScriptSplitter with one script per input and aborts when a checked promise is broken. The
// entry point builds the source and calls Split, which starts the reader and runs the splitter
// only when Start returns Ok. Sink answers the splitter's questions and reads the statement text
// inside the callbacks. It flips execution at each directive, so both states are met, and reports
// itself as stopped from 100000 statements on, which bounds the work for one input.
class Sink : public SplitterSink {
public:
    explicit Sink(ScriptSplitter& s) : splitter_(s) {}
    bool IsRunning() const override { return statements_ < 100000; }
    bool IsExecuting() const override { return executing_; }
    void StatementComplete(const SplitStatement&) override {
        ++statements_;
        checksum_ += splitter_.StatementText().size();
    }
    void DirectiveRead(const SplitStatement&) override { executing_ = !executing_; }
    void ReportError(const std::string& message, bool) override { checksum_ += message.size(); }
    void StatementCutOff(const SplitStatement& s) override {
        if (s.line < 1) std::abort();
        checksum_ += splitter_.StatementText().size();
    }

private:
    ScriptSplitter& splitter_;
    int statements_ = 0;
    bool executing_ = true;
    std::size_t checksum_ = 0;
};

void Split(ScriptSplitter& splitter) {
    Sink sink(splitter);
    splitter.ResetRun();
    if (splitter.reader.Start() != ScriptReader::StartResult::Ok) return;
    // Only the error of the size limit is expected; another exception would leave the entry point
    // and count as a crash.
    try {
        splitter.Run(sink);
    } catch (const EStatementTooLong&) {
        // a stream's statement past the limit ends the run, holding nothing
        if (!splitter.StatementText().empty() || !splitter.reader.tokenText.empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ScriptSplitter splitter;
    // Bit 3 turns the limit on and the high four bits give it: mode 0x58 is 88, so 88 % 3 picks
    // the plain stream and 88 >> 4 a limit of 5.
    if (mode & 8) splitter.reader.maxStatementSize = mode >> 4;
    switch (mode % 3) {
    case 0:
        splitter.reader.SetText(text);
        Split(splitter);
        break;
    case 1: {
        TCustomMemoryStream64 stream;
        stream.SetPointer(text.data(), static_cast<std::int64_t>(text.size()));
        splitter.reader.SetStream(&stream);
        Split(splitter);
        break;
    }
    default: {
        std::array<std::uint8_t, ScriptReader::kKeySize> key{};
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * mode + 1);
        // With bit 2 set the file wants a password, so Start does not return Ok and Split leaves
        // without a run.
        std::string scrambled = ScriptReader::Protect(text, key, (mode & 4) != 0);
        TCustomMemoryStream64 stream;
        stream.SetPointer(scrambled.data(), static_cast<std::int64_t>(scrambled.size()));
        splitter.reader.SetStream(&stream);
        Split(splitter);
        break;
    }
    }
    return 0;
}
