#pragma once
// Export output that is never left half written: bytes go to a temporary file beside the target
// (aside::AsideFile: links followed, mode and owner kept, a device or FIFO written in place), and
// only commit() puts it in place. Destroyed without commit (an error, a stop before the end), the
// temporary is removed and an earlier file of the target's name stays as it was.
#include "aside/aside_file.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::exporting {

class OutputFile {
public:
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& target() const noexcept { return target_; }
    void write(std::string_view bytes);
    void put(char c) { write(std::string_view(&c, 1)); }
    void u8(unsigned v) { put(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v);
    void u32(std::uint32_t v);
    std::int64_t position() const noexcept { return written_; }
    // Rewrites bytes already written (a header's count); the end of the file stays where it was.
    void patch(std::int64_t offset, std::string_view bytes);
    // Appends what a scratch file holds.
    void append(class ScratchFile& scratch);
    // Flushes, closes and renames the temporary to the target.
    void commit();

private:
    friend class ScratchFile;
    void flush();
    std::string target_;
    std::unique_ptr<aside::AsideFile> file_;
    int fd_ = -1;
    int staged_ = -1;   // the temporary a FIFO's bytes are built in
    std::string buffer_;
    std::int64_t written_ = 0;
};

// A body written before its head is known (a count that only the end gives): an unnamed
// temporary beside the target, appended to the output at the end and removed with the object.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& besideTarget);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    void write(std::string_view bytes);
    // The end of the buffer, to append the next bytes to in place; written() then takes them.
    std::string& pending() noexcept { return buffer_; }
    void written();

private:
    friend class OutputFile;
    void flush();
    int fd_ = -1;
    std::string buffer_;
};

// "Cannot write <name>: <reason>" from errno.
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& name);
// The same from a failure of the file helper.
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& name, const aside::FileError& e);

}  // namespace tarnwick::exporting
