// uvac_Exec: a command line run as a child process whose output (standard output and errors on
// one pipe) reaches a callback block and an output file line by line; the result is its exit
// code, or the errno of a start that failed.
//
// - The line is split at blanks, double quotes grouping words; nothing is expanded. "cmd /c REST"
//   (or cmd.exe) runs REST with the command interpreter, as the SHELL statement does.
// - The child reads /dev/null and inherits none of this process's descriptors.
// - The output file and the callback block are set up before the start, so a failure there
//   starts nothing.
// - CR, LF and CR LF each end a line. The pipe is read to its end even after the file failed, so
//   that a child with more to write never hangs on a full pipe; a write error of the file is the
//   result in place of the exit code. A callback's error ends only its run for that line.
//
// Also the process around the block: uvac_GetCurrentDir, uvac_GetRunDir (the executable's folder,
// ending in "/"), uvac_GetCmdLine and uvac_ShellExecute (a program started, anything else handed
// to xdg-open; neither waited for, failures silent).
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/event_pump.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/statements/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

    // The same lines as text with LF ends, appended to into in whole runs (the file-only case,
    // without a call per line).
    void FeedText(const char* p, std::size_t n, std::string& into) {
        const char* end = p + n;
        if (afterCr_ && p < end && *p == '\n') ++p;
        afterCr_ = false;
        while (p < end) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
            const char* stop = cr ? cr : end;
            into.append(p, stop);
            if (stop > p) midLine_ = stop[-1] != '\n';
            if (!cr) return;
            into += '\n';
            midLine_ = false;
            if (cr + 1 == end) afterCr_ = true;
            else if (cr[1] == '\n') ++cr;
            p = cr + 1;
        }
    }
    void FinishText(std::string& into) {
        if (midLine_) into += '\n';
        midLine_ = false;
    }

private:
    std::string pending_;
    bool afterCr_ = false;
    bool midLine_ = false;
};

// Writes all of the text to the descriptor; raises "Stream write error. <reason>" on failure.
void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ThrowFileError("Stream write error");
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The output file of uvac_Exec, written in runs; its first failure is kept and ends the writing.
class ExecOutput {
public:
    explicit ExecOutput(const std::string& name) : file_(name, O_WRONLY | O_CREAT | O_TRUNC) {}
    bool Writing() const { return error_.empty(); }
    std::string& Pending() { return pending_; }
    void Flush(bool all) {
        if (!Writing()) pending_.clear();
        if (pending_.empty() || (!all && pending_.size() < kRun)) return;
        Try([&] { WriteAll(file_.Fd(), pending_); });
        pending_.clear();
    }
    // Flushes and closes; the first failure's message, or "".
    const std::string& Finish() {
        Flush(true);
        if (Writing()) Try([&] { file_.Close(); });
        return error_;
    }

private:
    static constexpr std::size_t kRun = 64 * 1024;
    template <class F>
    void Try(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }
    PosixFile file_;
    std::string pending_;
    std::string error_;
};

void uvac_Exec(CallContext& c) {
    c.result = Value();
    std::string line = c.arg(0).isNull() ? std::string() : toText(c.arg(0));
    for (char& ch : line)
        if (ch == '\r' || ch == '\n') ch = ' ';
    const std::string options = c.arg(1).isNull() ? std::string() : toText(c.arg(1));
    const std::string callbackText = c.arg(2).isNull() ? std::string() : toText(c.arg(2));

    std::optional<ExecOutput> out;
    std::unique_ptr<CallbackBlock> callback;
    try {
        if (!options.empty()) {
            TMyStringList list;
            list.SetOptionsText(options);
            if (list.IndexOfName("OutFile") >= 0) out.emplace(list.Value("OutFile"));
        }
        // The callback's run-time errors stay in it: one failing line stops neither the later
        // lines nor the file.
        callback = std::make_unique<CallbackBlock>(*c.block, callbackText);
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
    std::shared_ptr<EventPump> pump = runs ? EventPump::ForThisThread() : nullptr;
    auto emit = [&](std::string_view text) {
        try {
            callback->Notify(Value::text(std::string(text)));
        } catch (const std::exception&) {
            // a failure of the callback is its own; the next line runs it again
        }
        pump->RunPending();
        if (out && out->Writing()) {
            out->Pending().append(text);
            out->Pending() += '\n';
            out->Flush(false);
        }
    };
    LineSplitter splitter;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(pipe.read.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (runs) {
            splitter.Feed(buffer.data(), static_cast<std::size_t>(n), emit);
        } else if (out && out->Writing()) {
            splitter.FeedText(buffer.data(), static_cast<std::size_t>(n), out->Pending());
            out->Flush(false);
        }
    }
    if (runs) splitter.Finish(emit);
    else if (out && out->Writing()) splitter.FinishText(out->Pending());
    const std::string failure = out ? out->Finish() : std::string();
    out.reset();
    const int code = WaitForExit(pid);
    // A file that could not take the output is no success, whatever the exit code.
    c.result = failure.empty() ? Value::int32(code) : Value::text(failure);
}

std::string CurrentDir() {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    return ec ? std::string() : dir;
}

void uvac_GetCurrentDir(CallContext& c) { c.result = Value::text(CurrentDir()); }

void uvac_GetRunDir(CallContext& c) {
    std::error_code ec;
    std::string dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    if (ec || dir.empty()) dir = CurrentDir();
    if (dir.empty() || dir.back() != '/') dir += '/';
    c.result = Value::text(std::move(dir));
}

// The arguments joined with blanks; one holding a blank or a double quote is quoted, inner quotes
// doubled, so the line splits back as uvac_Exec splits it.
void uvac_GetCmdLine(CallContext& c) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line, arg;
    while (std::getline(in, arg, '\0')) {
        if (!line.empty()) line += ' ';
        if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
            line += '"';
            for (char ch : arg) line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            line += '"';
        } else {
            line += arg;
        }
    }
    c.result = Value::text(std::move(line));
}

// A program to start: an executable regular file named by a path, or a bare name found on PATH.
bool IsProgram(const std::string& file) {
    if (file.find('/') == std::string::npos) {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "";
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = dirs.find(':', start);
            std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty() && IsProgram(dir + "/" + file)) return true;
            if (end == std::string::npos) return false;
            start = end + 1;
        }
    }
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// Operation and ShowCmd have no meaning here; a program gets Parameters split as uvac_Exec splits
// a line, a document goes to the desktop's opener. A short-lived shell starts it in the background
// with its arguments as positional parameters (nothing is expanded) and ends at once.
void uvac_ShellExecute(CallContext& c) {
    c.result = Value();
    toText(c.arg(0));
    std::string file = toText(c.arg(1));
    const std::string parameters = toText(c.arg(2));
    const std::string directory = toText(c.arg(3));
    toInt32(c.arg(4));
    if (file.empty()) return;
    if (!directory.empty() && file.find('/') != std::string::npos && file.front() != '/')
        file = CurrentDir() + "/" + file;

    std::vector<std::string> args = {"/bin/sh", "-c", "\"$@\" </dev/null >/dev/null 2>&1 &", "sh"};
    if (IsProgram(file)) {
        args.push_back(file);
        for (Word& w : SplitWords(parameters)) args.push_back(std::move(w.text));
    } else {
        args.insert(args.end(), {"xdg-open", file});
    }
    SpawnActions actions;
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(actions.Get(), directory.c_str());
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
    actions.CloseFrom3();
    int error = 0;
    const pid_t pid = SpawnProcess(args, actions.Get(), error);
    if (pid >= 0) WaitForExit(pid);
}

constexpr BodyEntry kBodies[] = {
    {"uvac_Exec", uvac_Exec},
    {"uvac_GetCmdLine", uvac_GetCmdLine},
    {"uvac_GetCurrentDir", uvac_GetCurrentDir},
    {"uvac_GetRunDir", uvac_GetRunDir},
    {"uvac_ShellExecute", uvac_ShellExecute},
};

}  // namespace

std::span<const BodyEntry> processBodies() { return kBodies; }

}  // namespace tarnwick::block
