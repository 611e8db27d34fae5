#pragma once
// The OUTPUT file of an executor: its settings (kept across statements and
// handed to and back from a nested INPUT script) and the writers that turn
// the rows of a SELECT into text lines or into statements that insert them
// again, blobs going to a side file beside the output file.
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/connection_text.h"
#include "tarnwick/engine/statement_handlers.h"
#include "tarnwick/engine/stream64.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fbapi {
class Statement;
struct Date;
struct Time;
}  // namespace fbapi

namespace tarnwick {

struct OutputSettings {
    std::string fileName;
    std::shared_ptr<TStream64> stream;
    bool fileNew = false;
    std::shared_ptr<TStream64> blobStream;
    char delimiter = 0;
    std::string timeFormat, dateFormat;
    char decimalSeparator = 0;
    bool nulls = false;
    bool fieldNames = false;
    char quoteChar = 0;
    int format = 0;   // 0 text lines, 1 INSERT, 2 REINSERT, 3 EXECUTE PROCEDURE, 4 UPDATE OR INSERT
    std::string targetName;
    bool noTrim = false;
    int commitInterval = 500;
    // The set the statement formats are written in: the file's SET NAMES. kSetUndecided for a new or
    // empty file (the first statement row writes the line, in the connection's set), kSetUnknown
    // for an existing file without the line (texts as the connection gives them).
    static constexpr int kSetUndecided = -2;
    static constexpr int kSetUnknown = -1;
    int fileCharset = kSetUndecided;
};

struct OutputColumn {
    int field = 0;        // index in the statement's columns
    std::string name;     // display name
    int width = 0;
};

class OutputState : public ScriptExtension {
public:
    OutputSettings settings;
    // Per SELECT.
    std::vector<OutputColumn> columns;
    bool columnsBuilt = false;
    ConnectionText text;          // how the connection's texts count their characters
    std::string tableName;
    bool tableNameBuilt = false;
    std::string head;
    std::vector<bool> computed;   // per column: a computed field, left out of statements
    std::int64_t rowsWritten = 0;

    bool Active() const { return settings.stream != nullptr; }
    void BeginSelect();
    void RunEnded(TpFIBScript& script) override;
};

// The side file's name: the output file's name without its last extension, + ".lob".
std::string BlobSideFileName(const std::string& outputFileName);

void WriteTextRow(TpFIBScript& script, OutputState& out, const fbapi::Statement& row);
void WriteStatementRow(TpFIBScript& script, OutputState& out, const fbapi::Statement& row);
// Before the first statement row of a new file: "SET NAMES <the connection's set>;", so that INPUT and
// isql-fb read the file back in that set (NONE over a connection without one: each text is then in its
// column's own set, as the connection gave it). Blob values in the side file are in the same set.
void WriteNamesLine(TpFIBScript& script, OutputState& out);
// A text the connection gave (of a column of that set, -1: a name or a text of the script) as the
// statement file holds it.
std::string FileText(const OutputState& out, const ConnectionCharset& set, std::string_view text,
                     int columnCharset = -1);
// "SET BLOBFILE '<side file>';" before the first blob reference of an open output.
void WriteBlobFileLine(OutputState& out);
// Appends bytes to the side file; the reference ":h<offset>_<length>".
std::string WriteValueToSideFile(OutputState& out, const std::string& bytes);
// What follows the last row of a SELECT in the statement formats.
inline constexpr const char* kCommitWork = "\r\nCOMMIT WORK;\r\n\r\n";

}  // namespace tarnwick
