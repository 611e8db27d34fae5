// uvac_Exec: a command line run as a child process whose output (standard output and errors on
// one pipe) reaches a callback block and an output file line by line; the result is its exit
// code, or the errno of a start that failed.
//
// - The line is split at blanks, double quotes grouping words; nothing is expanded. "cmd /c REST"
//   (or cmd.exe) runs REST with the command interpreter, as the SHELL statement does.
// - The child reads /dev/null and inherits none of this process's descriptors.
// - The output file and the callback block are set up before the start, so a failure there
//   starts nothing.
// - CR, LF and CR LF each end a line. The pipe is read to its end even after the callback or the
//   file failed, so that a child with more to write never hangs on a full pipe.
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/event_pump.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/statements/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

namespace tarnwick::block {

namespace {

struct Word {
    std::string text;
    std::size_t end = 0;  // offset just after the word in the line
};

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::vector<Word> SplitWords(const std::string& line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        Word w;
        bool quoted = false;
        for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
            if (line[i] == '"') quoted = !quoted;
            else w.text += line[i];
        }
        w.end = i;
        words.push_back(std::move(w));
    }
    return words;
}

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The argument vector of a command line (line breaks already blanks).
std::vector<std::string> CommandArguments(const std::string& line) {
    std::vector<Word> words = SplitWords(line);
    if (words.size() >= 2) {
        const std::string first = Lower(words[0].text);
        if ((first == "cmd" || first == "cmd.exe") && Lower(words[1].text) == "/c") {
            std::size_t rest = words[1].end;
            while (rest < line.size() && IsBlank(line[rest])) ++rest;
            return {CommandInterpreter(), "-c", line.substr(rest)};
        }
    }
    std::vector<std::string> args;
    for (Word& w : words) args.push_back(std::move(w.text));
    return args;
}

// Splits the pipe's bytes into lines: CR, LF and CR LF (also across reads) end one.
class LineSplitter {
public:
    template <class Emit>
    void Feed(const char* p, std::size_t n, Emit&& emit) {
        const char* end = p + n;
        if (afterCr_ && p < end && *p == '\n') ++p;
        afterCr_ = false;
        while (p < end) {
            const char* q = p;
            while (q < end && *q != '\r' && *q != '\n') ++q;
            if (q == end) {
                pending_.append(p, q);
                return;
            }
            if (pending_.empty()) {
                emit(std::string_view(p, static_cast<std::size_t>(q - p)));
            } else {
                pending_.append(p, q);
                emit(std::string_view(pending_));
                pending_.clear();
            }
            if (*q == '\r') {
                if (q + 1 == end) afterCr_ = true;
                else if (q[1] == '\n') ++q;
            }
            p = q + 1;
        }
    }
    template <class Emit>
    void Finish(Emit&& emit) {
        if (!pending_.empty()) emit(std::string_view(pending_));
        pending_.clear();
    }

private:
    std::string pending_;
    bool afterCr_ = false;
};

void uvac_Exec(CallContext& c) {
    c.result = Value();
    std::string line = c.arg(0).isNull() ? std::string() : toText(c.arg(0));
    for (char& ch : line)
        if (ch == '\r' || ch == '\n') ch = ' ';
    const std::string options = c.arg(1).isNull() ? std::string() : toText(c.arg(1));
    const std::string callbackText = c.arg(2).isNull() ? std::string() : toText(c.arg(2));

    std::optional<std::ofstream> out;
    std::unique_ptr<CallbackBlock> callback;
    try {
        if (!options.empty()) {
            TMyStringList list;
            list.SetOptionsText(options);
            if (list.IndexOfName("OutFile") >= 0) {
                const std::string name = list.Value("OutFile");
                out.emplace(name, std::ios::binary | std::ios::trunc);
                if (!*out) throw std::runtime_error("Cannot create file \"" + name + "\". " + std::strerror(errno));
            }
        }
        callback = std::make_unique<CallbackBlock>(*c.block, callbackText, CallbackBlock::RaiseErrors::Yes);
    } catch (const std::exception& e) {
        c.result = Value::text(e.what());
        return;
    }

    Pipe pipe;
    if (!pipe.Open()) {
        c.result = Value::int32(errno);
        return;
    }
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.Get(), pipe.write.Get(), 1);
    posix_spawn_file_actions_adddup2(actions.Get(), pipe.write.Get(), 2);
    actions.CloseFrom3();
    std::vector<std::string> args = CommandArguments(line);
    if (args.empty()) args.emplace_back();
    int error = 0;
    const pid_t pid = SpawnProcess(args, actions.Get(), error);
    pipe.write.Close();
    if (pid < 0) {
        c.result = Value::int32(error);
        return;
    }

    const bool runs = callback->Runs();
    bool emitting = runs || out.has_value();
    std::shared_ptr<EventPump> pump = runs ? EventPump::ForThisThread() : nullptr;
    auto emit = [&](std::string_view text) {
        if (!emitting) return;
        try {
            if (runs) {
                callback->Notify(Value::text(std::string(text)));
                pump->RunPending();
            }
            if (out) {
                out->write(text.data(), static_cast<std::streamsize>(text.size()));
                out->put('\n');
                if (!*out) emitting = false;
            }
        } catch (const std::exception&) {
            emitting = false;
        }
    };
    LineSplitter splitter;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(pipe.read.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (emitting) splitter.Feed(buffer.data(), static_cast<std::size_t>(n), emit);
    }
    splitter.Finish(emit);
    out.reset();
    c.result = Value::int32(WaitForExit(pid));
}

constexpr BodyEntry kBodies[] = {
    {"uvac_Exec", uvac_Exec},
};

}  // namespace

std::span<const BodyEntry> processBodies() { return kBodies; }

}  // namespace tarnwick::block
