// Small stand-alone functions: file names taken apart, a file copied, a text reversed, the
// environment, waits, conversions and powers.
#include "tarnwick/block/functions/bodies.h"

#include "aside/aside_file.h"
#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/functions/text_helpers.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/event_pump.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/run_abort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tarnwick::block {

namespace {

void uvac_ExtractFileDir(CallContext& c) {
    const std::string name = toText(c.arg(0));
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        c.result = Value::text("");
        return;
    }
    // The root keeps its "/" (as a drive root kept its "\"), and so does a doubled separator.
    const std::size_t end = slash == 0 || name[slash - 1] == '/' ? slash + 1 : slash;
    c.result = Value::text(name.substr(0, end));
}

void uvac_ExtractFileName(CallContext& c) {
    const std::string name = toText(c.arg(0));
    const std::size_t slash = name.rfind('/');
    c.result = Value::text(slash == std::string::npos ? name : name.substr(slash + 1));
}

// Removes a file on every path that does not hand it on.
struct Removal {
    std::string path;
    ~Removal() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// The copy goes to a temporary file beside the target, which is put in place only when it is whole.
// As cp does, an existing target keeps its mode and owner, a new one takes the source's mode
// bits; the modification time goes with the copy. A device or FIFO target is written in place.
bool CopyFileSafely(const std::string& from, const std::string& to, bool failIfExists) {
    PosixFile source = PosixFile::TryOpenToRead(from);
    struct stat st {};
    if (!source.IsOpen() || ::fstat(source.Fd(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    struct stat target {};
    if (::stat(to.c_str(), &target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino) return false;

    Removal claimed;
    if (failIfExists) {
        PosixFile claim = PosixFile::TryOpen(to, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (!claim.IsOpen()) return false;
        claimed.path = to;
    }
    try {
        aside::AsideFile out(to);
        PosixFile written = PosixFile::Adopt(::dup(out.Fd()));
        if (!written.IsOpen()) return false;
        std::vector<char> buf(1 << 20);
        std::int64_t offset = 0;
        for (std::size_t n; (n = source.ReadAt(offset, buf.data(), buf.size())) > 0; offset += static_cast<std::int64_t>(n)) {
            if (out.InPlace()) out.Write(std::string_view(buf.data(), n));
            else written.WriteAt(offset, std::string_view(buf.data(), n));
        }
        if (!out.InPlace()) {
            if ((!out.Existed() || !claimed.path.empty()) && ::fchmod(written.Fd(), st.st_mode & 07777) != 0) return false;
            const timespec times[2] = {st.st_atim, st.st_mtim};
            if (::futimens(written.Fd(), times) != 0) return false;
        }
        written.Close();
        out.Commit();
    } catch (const BlockError&) {
        return false;
    } catch (const aside::FileError&) {
        return false;
    }
    claimed.path.clear();
    return true;
}

void uvac_CopyFile(CallContext& c) {
    c.result = Value::boolean(false);
    const std::string from = toText(c.arg(0));
    const std::string to = toText(c.arg(1));
    const bool failIfExists = toBoolean(c.arg(2));
    c.result = Value::boolean(CopyFileSafely(from, to, failIfExists));
}

// Characters in reverse order; bytes that form no character move as they are.
std::string Turned(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t end = s.size();
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < s.size();) {
        starts.push_back(pos);
        utf8::decode(s, pos);
    }
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        out.append(s.substr(*it, end - *it));
        end = *it;
    }
    return out;
}

void uvac_StringTurn(CallContext& c) {
    c.result = Value::text(Turned(toText(c.arg(0))));
}

void uvac_GetEnvironmentVariable(CallContext& c) {
    const char* v = std::getenv(toText(c.arg(0)).c_str());
    if (!v || !*v) {
        c.result = Value();
        return;
    }
    std::string_view text(v);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    c.result = Value::text(std::string(text));
}

std::chrono::milliseconds Milliseconds(const Value& v) { return std::chrono::milliseconds(std::max<std::int64_t>(0, toInt64(v))); }

// An abort of the run ends the wait: the block stops before its next statement.
void uvac_Sleep(CallContext& c) {
    WaitUnlessAborted(Milliseconds(c.arg(0)));
    c.result = Value();
}

// Waits while the thread's pump runs what other threads post to it, in slices of at most 10 ms.
void uvac_Pause(CallContext& c) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + Milliseconds(c.arg(0));
    c.result = Value();
    const auto pump = EventPump::ForThisThread();
    for (auto now = start; now < deadline && !RunAbortRequested(); now = std::chrono::steady_clock::now())
        pump->RunFor(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(10)));
}

void uvac_Cast(CallContext& c) {
    const Value v = c.arg(0);
    switch (toInt64(c.arg(1))) {
    case 1: c.result = Value::integer(toInt64(v)); break;
    case 2:
    case 5:
    case 6: c.result = Value::real(toDouble(v)); break;
    case 3: c.result = Value::text(toText(v)); break;
    case 4: c.result = Value::dateTime(toDouble(v)); break;
    default: c.result = v;
    }
}

void uvac_Power(CallContext& c) {
    const long double base = toDouble(c.arg(0));
    const long double exponent = toDouble(c.arg(1));
    errno = 0;
    const long double p = std::pow(base, exponent);
    const double d = static_cast<double>(p);
    c.result = std::isfinite(d) && errno == 0 ? Value::real(d) : Value();
}

constexpr BodyEntry kBodies[] = {
    {"uvac_ExtractFileDir", uvac_ExtractFileDir},
    {"uvac_ExtractFileName", uvac_ExtractFileName},
    {"uvac_CopyFile", uvac_CopyFile},
    {"uvac_StringTurn", uvac_StringTurn},
    {"uvac_GetEnvironmentVariable", uvac_GetEnvironmentVariable},
    {"uvac_Sleep", uvac_Sleep},
    {"uvac_Pause", uvac_Pause},
    {"uvac_Cast", uvac_Cast},
    {"uvac_Power", uvac_Power},
};

}  // namespace

std::span<const BodyEntry> fileNameBodies() { return kBodies; }

}  // namespace tarnwick::block
