#pragma once
// The 8-bit code page a spreadsheet or dBASE file keeps its texts in, marked in the file as its
// format says (the spreadsheet's CODEPAGE record, the dBASE language byte): the connection's own
// single-byte set where the format can name it; else CP1251 when every text fits it, else the
// first other Windows (or, for DOS files, DOS) code page that holds every text.
#include "tarnwick/export/held_rows.h"
#include "tarnwick/export/row_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::exporting {

class CodePage;

enum class FileFormat { Spreadsheet, Dbf };

// The code page (iconv name) of a connection's character set that the file can name: WIN1252
// gives CP1252, DOS866 CP866 (a dBASE file for DOS takes only DOS pages, one for Windows only
// Windows pages); empty for UTF8, NONE, ISO8859_1 and every set the format cannot name.
std::string OwnCodePage(const std::string& firebirdCharset, FileFormat format, bool dos);
// The spreadsheet CODEPAGE number (1252 for CP1252); 0 for an unknown name.
unsigned SpreadsheetCodePageNumber(const std::string& name);
// The dBASE language byte (0x03 for CP1252, 0xC9 for CP1251, 0x65 for CP866); 0 for an unknown name.
std::uint8_t DbfLanguageByte(const std::string& name);
// Upper case of the Latin, Greek and Cyrillic letters of a UTF-8 text (dBASE field names).
std::string UpperLetters(const std::string& utf8);

// The first candidate of a format: CP1251, or CP866 for a dBASE file for DOS.
std::string FirstCodePage(FileFormat format, bool dos);

// Rows passed on as they come while every text of the fields `texts` marks is tried against one
// code page and each row is kept, up to a limit (past it the rows pass unkept and untried). A text
// the page lacks raises CodePageMissed before its row is passed on: the export then starts again
// on the kept rows, with a page chosen from them all.
struct CodePageMissed {};
class TryingRows final : public RowSource {
public:
    TryingRows(RowSource& inner, std::size_t limit, const std::string& page, std::vector<bool> texts);
    ~TryingRows() override;
    const std::vector<ExportField>& fields() const override { return inner_.fields(); }
    bool next(std::vector<ExportValue>& row) override;
    std::int64_t recNo() const override { return inner_.recNo(); }

private:
    friend class ReadAheadRows;
    RowSource& inner_;
    std::size_t limit_;
    std::unique_ptr<CodePage> page_;
    std::vector<bool> texts_;
    HeldRows held_;
    std::vector<std::int64_t> recNos_;
};

// Rows read ahead, up to a limit, so that a code page can be chosen before anything is written;
// past the limit the rows come straight from the source.
class ReadAheadRows final : public RowSource {
public:
    ReadAheadRows(RowSource& inner, std::size_t limit);
    // The rows a failed try kept, then more up to its limit.
    explicit ReadAheadRows(TryingRows&& tried);
    const std::vector<ExportField>& fields() const override { return inner_.fields(); }
    bool next(std::vector<ExportValue>& row) override;
    std::int64_t recNo() const override { return at_ <= recNos_.size() && at_ > 0 ? recNos_[at_ - 1] : inner_.recNo(); }

    // The first code page of the format's candidates (CP1251 first) that holds the field names and
    // every text of the rows read ahead in the fields that `texts` marks. Raises, naming field and
    // row, at the first text that no candidate holds together with the texts before it.
    std::string ChooseCodePage(FileFormat format, bool dos, const std::vector<bool>& texts) const;

private:
    void readAhead(std::size_t limit);
    RowSource& inner_;
    HeldRows held_;
    std::vector<std::int64_t> recNos_;
    std::size_t at_ = 0;
};

}  // namespace tarnwick::exporting
