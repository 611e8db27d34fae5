// OUTPUT: opens, switches and closes the file that the rows of the
// following SELECT statements are written to.
#include "tarnwick/engine/statements/output.h"

#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/statements/script_files.h"
#include "tarnwick/engine/statements/text_sets.h"
#include "tarnwick/engine/text_routines.h"

#include <charconv>
#include <filesystem>

namespace tarnwick {

namespace {

// Index of the option word among the items (without regard to case), or -1.
int IndexOf(const TMyStringList& items, std::string_view word) {
    for (std::size_t i = 0; i < items.Count(); ++i)
        if (SameText(items[i], word)) return static_cast<int>(i);
    return -1;
}

// A missing option (index -1) and an option with nothing after it both give an empty string.
// Without the check, -1 would return item 0.
std::string ValueAfter(const TMyStringList& items, int index) {
    return index >= 0 && static_cast<std::size_t>(index + 1) < items.Count() ? items[index + 1] : std::string();
}

// "#65" decimal, "$41" hexadecimal, else the first character; 0 when unreadable.
char CharacterCode(const std::string& value) {
    if (value.empty()) return 0;
    // Because "#" and "$" introduce a code, these two characters themselves have to be written as
    // codes: "#35" and "$24".
    if (value[0] != '#' && value[0] != '$') return value[0];
    int code = 0;
    const char* b = value.data() + 1;
    const char* e = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(b, e, code, value[0] == '#' ? 10 : 16);
    if (ec != std::errc() || ptr != e || code < 0 || code > 255) return 0;
    return static_cast<char>(code);
}

// The output stream is shared, as INPUT copies the settings between executors; the file closes
// when the last holder lets go of it.
void CloseOutput(OutputState& out) {
    out.settings.stream.reset();
    out.settings.blobStream.reset();
}

// Puts all settings back to their defaults except the file name and the commit interval.
void ResetOutput(OutputState& out) {
    CloseOutput(out);
    OutputSettings fresh;
    fresh.fileName = out.settings.fileName;
    fresh.commitInterval = out.settings.commitInterval;
    out.settings = std::move(fresh);
    out.tableName.clear();
    out.tableNameBuilt = false;
}

// Reads the format words; false when UPDATE is not followed by OR INSERT.
bool ReadFormat(const TMyStringList& items, OutputSettings& s) {
    // 0 is no statement format, 1 INSERT, 2 REINSERT, 3 EXECUTE PROCEDURE, 4 UPDATE OR INSERT.
    s.format = 0;
    int into = IndexOf(items, "INTO");
    auto target = [&] {
        std::string v = ValueAfter(items, into);
        // Without INTO and a name after it, the target set earlier stays.
        if (into >= 0 && !v.empty()) s.targetName = v;
    };
    if (IndexOf(items, "ASINSERT") >= 0) {
        s.format = 1;
        target();
    }
    if (IndexOf(items, "ASUPDATEORINSERT") >= 0) {
        s.format = 4;
        target();
    }
    int as = IndexOf(items, "AS");
    if (as < 0) return true;
    // The word has to stand after AS, so one that comes before it does not choose the format.
    auto after = [&](std::string_view word) { return IndexOf(items, word) > as; };
    // UPDATE is tested before INSERT because "AS UPDATE OR INSERT" contains both words; the other
    // order would choose format 1.
    if (after("UPDATE")) {
        if (!after("OR") || !after("INSERT")) return false;
        s.format = 4;
        target();
    } else if (after("INSERT")) {
        s.format = 1;
        target();
    } else if (after("REINSERT")) {
        s.format = 2;
        target();
    } else if (after("EXECUTE")) {
        s.format = 3;
        // This format takes its target from the word after PROCEDURE, not from INTO.
        std::string v = ValueAfter(items, IndexOf(items, "PROCEDURE"));
        if (!v.empty()) s.targetName = v;
    }
    return true;
}

// The set of the statements an existing file holds, by the SET NAMES at its head.
int SetOfExistingFile(const std::string& fileName) {
    std::string names;
    try {
        names = NamesAtHeadOfFile(fileName);
    } catch (const CharsetError&) {
        return OutputSettings::kSetUnknown;   // no SET NAMES within its head: texts as the connection gives them
    }
    if (names.empty()) return OutputSettings::kSetUnknown;
    // NONE is a known answer, kept apart from kSetUnknown, which stands for a head without a
    // usable name.
    if (names == "NONE") return kCharsetNone;
    const int id = CharsetId(names);
    return id < 0 ? OutputSettings::kSetUnknown : id;
}

// An existing file is continued at its end, a missing one is created. The old streams are released
// first, so a failure to open leaves no stream in the settings.
void OpenOutput(OutputState& out, const std::string& fileName) {
    CloseOutput(out);
    out.settings.fileCharset = OutputSettings::kSetUndecided;
    if (FileExists(fileName)) {
        auto stream = std::make_shared<TFileStream64>(fileName, fmOpenWrite);
        // Seek returns the new position, here the file's size. An empty file says nothing about
        // its set, which stays undecided as for a new one.
        if (stream->Seek(0, soEnd) > 0) out.settings.fileCharset = SetOfExistingFile(fileName);
        out.settings.stream = std::move(stream);
        out.settings.fileNew = false;
    } else {
        out.settings.stream = std::make_shared<TFileStream64>(fileName, fmCreate);
        out.settings.fileNew = true;
    }
}

// Options with a value that are not named keep what an earlier OUTPUT set, while NULLS, NOTRIM and
// FIELDNAMES are switched off unless this statement names them.
void ExecOutput(TpFIBScript& script, TScriptStatement& st) {
    auto& out = script.Extension<OutputState>();
    const std::string stripped = script.GetStatementText(st, true);
    TMyStringList items;
    items.SetCommaItems(CutHead(stripped, R"(^[\x01-\x20]*(?i)OUTPUT[\x01-\x20]+)"));
    if (items.Count() == 0) {
        ResetOutput(out);
        script.FireAfterExecute(st, stripped, true);
        return;
    }
    std::string name = UnquoteFileName(items[0]);
    TMyStringList options;
    // The file name is left out of the options, so a file called like an option word is not taken
    // for one.
    for (std::size_t i = 1; i < items.Count(); ++i) options.Add(items[i]);

    OutputSettings& s = out.settings;
    s.fileName = ResolveScriptPath(script, name);
    if (int i = IndexOf(options, "DELIMITER"); i >= 0) {
        std::string v = ValueAfter(options, i);
        // The delimiter may be given as a code: "#9" is a tab. The decimal separator and quote
        // character below take the first character as it stands.
        if (!v.empty()) s.delimiter = CharacterCode(v);
    }
    s.nulls = IndexOf(options, "NULLS") >= 0;
    s.noTrim = IndexOf(options, "NOTRIM") >= 0;
    if (int i = IndexOf(options, "TIMEFORMAT"); i >= 0) s.timeFormat = Trim(ValueAfter(options, i));
    if (int i = IndexOf(options, "DATEFORMAT"); i >= 0) s.dateFormat = Trim(ValueAfter(options, i));
    if (int i = IndexOf(options, "DECIMALSEPARATOR"); i >= 0) {
        std::string v = ValueAfter(options, i);
        if (!v.empty()) s.decimalSeparator = v[0];
    }
    if (int i = IndexOf(options, "QUOTECHAR"); i >= 0) {
        std::string v = ValueAfter(options, i);
        if (!v.empty()) s.quoteChar = v[0];
    }
    s.fieldNames = IndexOf(options, "FIELDNAMES") >= 0;
    if (!ReadFormat(options, s)) {
        script.ReportError(&st, "UPDATE OR INSERT expected", stripped);
        return;
    }
    s.commitInterval = 500;
    if (s.format != 0 && IndexOf(options, "COMMIT") >= 0 && IndexOf(options, "AFTER") >= 0) {
        std::string v = ValueAfter(options, IndexOf(options, "AFTER"));
        int n = 0;
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The whole word must be a number of zero or more: "AFTER 100" gives 100 and "AFTER 0"
        // gives 0, but "AFTER 10x" falls back to 500.
        s.commitInterval = ec == std::errc() && ptr == v.data() + v.size() && n >= 0 ? n : 500;
    }
    try {
        OpenOutput(out, s.fileName);
    } catch (const EStreamError& e) {
        // After a failed open the script goes on without an output file.
        CloseOutput(out);
        script.ReportError(&st, e.what(), stripped);
        script.FireAfterExecute(st, stripped, false);
        return;
    }
    script.FireAfterExecute(st, stripped, true);
}

}  // namespace

// Clears what belongs to one SELECT. The settings and the open stream stay, so the rows of the
// next SELECT go to the same file.
void OutputState::BeginSelect() {
    columns.clear();
    columnsBuilt = false;
    tableName.clear();
    tableNameBuilt = false;
    head.clear();
    computed.clear();
    rowsWritten = 0;
}

void OutputState::RunEnded(TpFIBScript& script) {
    // An executor started by INPUT shares its caller's file and must leave it open: its settings
    // are copied back, and the caller goes on writing.
    if (!script.SharedOutput) CloseOutput(*this);
}

std::string BlobSideFileName(const std::string& outputFileName) {
    // Only the extension changes, so the file lies in the same folder: "out.sql" gives "out.lob",
    // and so does "out".
    return std::filesystem::path(outputFileName).replace_extension(".lob").string();
}

void RegisterOutputStatements(HandlerRegistry& registry) { registry.Set(kind::Output, ExecOutput); }

}  // namespace tarnwick
