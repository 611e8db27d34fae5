// The blob side file writer shared by the extractor and the table data comparer.
#include "tarnwick/extract/blob_side_file.h"

#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/extract/numbered_name.h"

#include <cstdio>

namespace tarnwick {

namespace {

// A 64-bit value needs at most 16 digits, so it fits with its terminator; zero gives "0".
std::string Hex(std::uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(v));
    return b;
}

}  // namespace

// Offset 26 with length 255 gives ":h1A_FF".
std::string BlobReference(std::uint64_t offset, std::uint64_t length) {
    return ":h" + Hex(offset) + "_" + Hex(length);
}

std::string SetBlobFileStatement(const std::string& name) {
    return "\r\nSET BLOBFILE " + SqlStringLiteral(name, false, false) + ";\r\n\r\n";
}

BlobSideFile::BlobSideFile(std::string outputDir, std::uint64_t maxBytes)
    : outputDir_(std::move(outputDir)), maxBytes_(maxBytes) {}

BlobSideFile::~BlobSideFile() = default;

std::string BlobSideFile::Path() const { return JoinPath(outputDir_, name_); }

// The statement carries the plain name, while the stream may go to the path that `writtenPath_`
// returns; its flag tells that function whether old content must be kept.
std::string BlobSideFile::Open(const std::string& name) {
    Close();
    name_ = name;
    stream_ = std::make_unique<TFileStream64>(writtenPath_ ? writtenPath_(Path(), false) : Path(), fmCreate);
    return SetBlobFileStatement(name_);
}

std::string BlobSideFile::OpenAppend(const std::string& name) {
    Close();
    name_ = name;
    stream_ = std::make_unique<TFileStream64>(writtenPath_ ? writtenPath_(Path(), true) : Path(), fmOpenReadWrite);
    return SetBlobFileStatement(name_);
}

BlobSideFile::Appended BlobSideFile::Append(std::string_view bytes) {
    if (!stream_) throw EStreamError("No blob file is open");
    Appended r;
    // Taken from the file's size, not a counter, so offsets are also right after OpenAppend on a
    // file with content.
    std::int64_t offset = stream_->Size();
    stream_->SetPosition(offset);
    // With a limit of 100, 10 bytes at offset 90 still fit, while 20 bytes move on and are
    // referred to as ":h0_14". The test for a nonzero offset keeps an oversized value from leaving
    // an empty file behind.
    if (maxBytes_ > 0 && offset > 0 && static_cast<std::uint64_t>(offset) + bytes.size() > maxBytes_) {
        // The value starts the next numbered file; the row that refers to it follows its SET BLOBFILE.
        r.scriptText = "\r\n" + Open(NextNumberedName(name_));
        offset = 0;
    }
    stream_->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    r.reference = BlobReference(static_cast<std::uint64_t>(offset), bytes.size());
    return r;
}

void BlobSideFile::Close() { stream_.reset(); }

}  // namespace tarnwick
