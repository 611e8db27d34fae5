#pragma once
// A dBASE III table (".DBF") with an optional memo file (".dbt"), written anew: field
// descriptors, then records appended value by value. Byte 29 of the header names the code page;
// the record count is written once, when the table is finished. Both files are written under
// temporary names and renamed into place by finish().
#include "tarnwick/export/output_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::exporting {

struct DbfField {
    std::string name;  // in the table's code page
    char type = 'C';   // C, D, L, M or N
    int length = 0;
    int decimals = 0;
};

// The header's language byte; any other page's byte stands in it too.
enum class DbfCodePage : std::uint8_t { CP866 = 0x65, CP1251 = 0xC9 };

class DbfFile {
public:
    // Names are trimmed, upper-cased and cut to 10 bytes; lengths and decimals follow the type.
    DbfFile(const std::string& fileName, std::vector<DbfField> fields, DbfCodePage codePage);
    ~DbfFile();

    // The table's path: ".dbf" in any case stays, another extension is replaced, none gets ".DBF".
    static std::string tablePath(const std::string& fileName);
    // The table's path with the extension ".dbt".
    static std::string memoPath(const std::string& tablePath);
    // Upper case of an 8-bit text in the code page (Latin letters; in CP1251 and CP866 Cyrillic too).
    static std::string upper(std::string_view bytes, DbfCodePage cp);

    const std::vector<DbfField>& fields() const noexcept { return fields_; }
    bool hasMemo() const noexcept { return memo_ != nullptr; }

    // Values of one record, in field order; each non-memo value exactly the field's length.
    void beginRecord();
    void writeValue(std::size_t field, std::string_view bytes);
    // Blanks: an empty value (a memo field then names no block).
    void writeBlank(std::size_t field);
    // Writes the record count, renames both files into place.
    void finish();

private:
    std::vector<DbfField> fields_;
    std::string path_;
    std::unique_ptr<OutputFile> table_;
    std::unique_ptr<OutputFile> memo_;
    std::uint32_t records_ = 0;
    std::uint32_t nextBlock_ = 1;
};

}  // namespace tarnwick::exporting
