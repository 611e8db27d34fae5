#pragma once
// The blob side file of generated data scripts: a plain byte file to which each blob
// or array value is appended; an INSERT refers to a value as :hOFFSET_LENGTH
// (upper-case hexadecimal, no leading zeros) and the script selects the file with
// SET BLOBFILE 'name'; before the first reference. With a size limit the file
// continues in numbered successors (data.lob, data.0001.lob ...), each announced by
// its own SET BLOBFILE. The script engine reads both back (statements/param_files.cpp).
#include "tarnwick/engine/stream64.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

// ":h" + offset + "_" + length.
std::string BlobReference(std::uint64_t offset, std::uint64_t length);
// CRLF "SET BLOBFILE 'name';" CRLF CRLF
std::string SetBlobFileStatement(const std::string& name);

class BlobSideFile {
public:
    // outputDir: the folder the files are created in ("" = the names as given);
    // maxBytes: limit of one file, 0 = none.
    explicit BlobSideFile(std::string outputDir = {}, std::uint64_t maxBytes = 0);
    ~BlobSideFile();
    BlobSideFile(const BlobSideFile&) = delete;
    BlobSideFile& operator=(const BlobSideFile&) = delete;

    // Where the bytes of a path actually go (a writer that puts its files in place at the end).
    void SetWrittenPath(std::function<std::string(const std::string&, bool keepOld)> f) {
        writtenPath_ = std::move(f);
    }

    bool IsOpen() const { return stream_ != nullptr; }
    // The name as written in SET BLOBFILE (without the output folder).
    const std::string& Name() const { return name_; }
    std::string Path() const;

    // Creates (replaces) the file; returns the SET BLOBFILE statement the script must carry
    // before the first reference.
    std::string Open(const std::string& name);
    // As Open, but an existing file is kept and appended to (offsets continue after its bytes).
    std::string OpenAppend(const std::string& name);

    struct Appended {
        std::string reference;      // :hOFFSET_LEN
        std::string scriptText;     // non-empty when the value moved to a successor file:
                                    // the SET BLOBFILE to write before the row
    };
    // Appends a value; the file must be open. Over the limit the value goes into the next
    // numbered file (a value larger than the limit still goes whole into its own file).
    Appended Append(std::string_view bytes);

    void Close();

private:
    std::string outputDir_;
    std::uint64_t maxBytes_;
    std::string name_;
    std::unique_ptr<TFileStream64> stream_;
    std::function<std::string(const std::string&, bool)> writtenPath_;
};

}  // namespace tarnwick
