// The extractor's settings, its system-table queries and the one output layer every statement
// leaves through: the script file (split into numbered files by size), per-object files, the
// caller's string list, the script header and the list and batch files of a split run.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/stream64.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/numbered_name.h"
#include "tarnwick/extract/object_file_name.h"
#include "tarnwick/export/output_file.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace tarnwick {

namespace {
constexpr const char* kCRLF = "\r\n";
// MaxFileSize is counted in units of a million bytes: 2 means 2,000,000.
constexpr std::uint64_t kSizeUnit = 1000000;

// Tells WriteHeader when SET CLIENTLIB can be left out. Case is ignored, and a name or path ending
// in .dll counts as default whatever comes before it, as does an empty name. A full path to
// libfbclient.so does not match, so it is written.
bool IsDefaultClientLibrary(const std::string& name) {
    const std::string upper = UpperCase(Trim(name));
    return upper.empty() || upper == "GDS32.DLL" || upper == "FBCLIENT.DLL" || upper == "LIBFBCLIENT.SO.2" ||
           upper == "LIBFBCLIENT.SO" || (upper.size() > 4 && upper.substr(upper.size() - 4) == ".DLL");
}
}  // namespace

TpFIBExtract::TpFIBExtract() = default;

// Closes the streams before dropping the files set aside, and commits nothing to its final name:
// output not yet handed over by PutFilesInPlace does not reach its target. The catch is needed
// because an exception leaving a destructor ends the program.
TpFIBExtract::~TpFIBExtract() {
    try {
        CloseFiles();
        DropAsideFiles();
        if (tr_ && tr_->active()) tr_->commit();
    } catch (...) {
        // a lost connection cannot be helped here
    }
}

void TpFIBExtract::SetFileName(const std::string& name) {
    fileName_ = name;
    std::string stem = name;
    const std::size_t slash = stem.rfind('/');
    const std::size_t dot = stem.rfind('.');
    // A dot counts as the start of an extension just when it follows the last slash. "out/db.sql"
    // gives "out/db.lob", while "/a.b/script" keeps its folder's dot and gives "/a.b/script.lob".
    // An empty name leaves the blob file name empty too.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    blobFileName_ = Trim(stem).empty() ? std::string() : stem + ".lob";
}

void TpFIBExtract::SetDateFormat(const std::string& f) { valueOptions_.dateFormat = Trim(f); }
void TpFIBExtract::SetDateTimeFormat(const std::string& f) { valueOptions_.dateTimeFormat = Trim(f); }

void TpFIBExtract::SetExtractAll(int kind, bool on) {
    // Kinds that differ by 128 mean the same entry, so 130 sets entry 2. What is still outside 0
    // to 9, negative values included, is ignored, which keeps the index in bounds. The two list
    // methods below follow the same rule.
    kind %= 128;
    if (kind >= 0 && kind < 10) extractAll_[kind] = on;
}

void TpFIBExtract::AddObjectName(int kind, const std::string& name) {
    kind %= 128;
    if (kind >= 0 && kind < 10) lists_[kind].push_back(name);
}

void TpFIBExtract::ClearObjectNames(int kind) {
    kind %= 128;
    if (kind >= 0 && kind < 10) lists_[kind].clear();
}

void TpFIBExtract::SetOutputDir(const std::string& dir) {
    outputDir_ = Trim(dir);
    // The slash lets other methods put a name straight after outputDir_. An empty folder stays
    // empty, because a lone slash would point at the root.
    if (!outputDir_.empty() && outputDir_.back() != '/') outputDir_ += '/';
}

// ---- queries -------------------------------------------------------------------------------

TpFIBExtract::Query::Query(TpFIBExtract& x, const std::string& sql) : st_(x.ReadTransaction(), sql, false) {
    st_.execute(x.ReadTransaction());
}

// Trims, which suits system-table names that come padded with blanks. Raw keeps the text as
// stored, for sources and messages where blanks count. Both turn null into an empty string, so a
// caller that must tell the two apart asks IsNull.
std::string TpFIBExtract::Query::Str(int c) const { return st_.isNull(c) ? std::string() : Trim(st_.getText(c)); }
std::string TpFIBExtract::Query::Raw(int c) const { return st_.isNull(c) ? std::string() : st_.getText(c); }

std::int64_t TpFIBExtract::Query::Int(int c, std::int64_t def) const {
    if (st_.isNull(c)) return def;
    return st_.getInt64(c);
}

// Creates the transaction on first use and restarts it after CommitRead has ended it, so callers
// need not track its state. Throws when there is no attached database.
fbapi::Transaction& TpFIBExtract::ReadTransaction() {
    if (!db_ || !db_->attached()) throw EExtractError("The extractor has no connected database.");
    // Read-write where the database allows it: a database trigger on transaction start may write
    // (an audit log), and Firebird fails such a trigger in a read-only transaction.
    if (!tr_) tr_.emplace(*db_, readOnlyDatabase_ ? "read, read_committed, rec_version, nowait"
                                                  : "write, read_committed, rec_version, nowait");
    else if (!tr_->active()) tr_->start();
    return *tr_;
}

// Does nothing when no transaction is active. The next Query starts it again through
// ReadTransaction.
void TpFIBExtract::CommitRead() {
    if (tr_ && tr_->active()) tr_->commit();
}

std::string TpFIBExtract::Quote(std::string_view name) const {
    return FormatIdentifier(name, dialect_, KeyWords.Count() ? &KeyWords : nullptr);
}

// Doubles each single quote, so O'Brien becomes 'O''Brien'. The result serves both the script and
// the extractor's own queries, where names are put into the SQL text.
std::string TpFIBExtract::Literal(std::string_view text) {
    std::string r = "'";
    for (char c : text) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// The comparison is exact, case included, since quoted names may differ in case alone. Returns -1
// when the name is not there.
int TpFIBExtract::IndexOfExact(const std::vector<std::string>& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return -1;
}

void TpFIBExtract::AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (IndexOfExact(list, name) < 0) list.push_back(name);
}

bool TpFIBExtract::Selected(int kind, const std::string& name) const {
    // The kind is used as an index as it comes, without the reduction and bounds check of the
    // setters above, so it must be a real entry of lists_.
    return IndexOfExact(lists_[kind], name) >= 0;
}

bool TpFIBExtract::IsSystemGeneratedName(const std::string& name) {
    // The whole name must fit, in either case: INTEG_27 matches, INTEG_27A and MY_INTEG_27 do not.
    return CachedRegExpr(R"(^(?i)INTEG_[0-9]+$)").Matches(name);
}

std::string TpFIBExtract::Expand(const std::string& source) const {
    return ReplaceTabs ? ExpandTabs(source, TabWidth) : source;
}

std::string TpFIBExtract::TypeText(int type, int subType, int length, int scale, int segment, int charLength,
                                   int precision) const {
    // The order of the arguments differs between the two functions: here scale is fourth, there it
    // is last, and precision comes before the character length. Nearly all are plain integers, so
    // a swap would compile without a warning.
    return GetFieldTypeText(type, subType, length, true, dialect_, precision, charLength, segment, scale);
}

// Makes text such as [1:10,0:4] from one row per dimension. A field without dimensions gives an
// empty string instead of a lone bracket.
std::string TpFIBExtract::ArrayBounds(const std::string& fieldName) {
    Query q(*this, "SELECT RDB$LOWER_BOUND, RDB$UPPER_BOUND FROM RDB$FIELD_DIMENSIONS\r\nWHERE RDB$FIELD_NAME = " +
                       Literal(fieldName) + "\r\nORDER BY RDB$DIMENSION");
    std::string r;
    while (q.Next()) {
        r += r.empty() ? '[' : ',';
        r += std::to_string(q.Int(0));
        r += ':';
        r += std::to_string(q.Int(1));
    }
    return r.empty() ? r : r + "]";
}

std::string TpFIBExtract::BoxedComment(const std::string& text) {
    const std::string stars = "/*" + std::string(76, '*') + "*/";
    const int l = static_cast<int>(text.size());
    // The box is 80 characters wide, 76 of them inside the comment signs. "Domains" has 7, so 34
    // blanks go before it and 35 after; the odd one falls at the end. A text longer than 76 gets
    // no blanks and runs past the box.
    const int lead = std::max(0, (76 - l) / 2);
    const int trail = std::max(0, 76 - l - lead);
    return stars + kCRLF + "/*" + std::string(static_cast<std::size_t>(lead), ' ') + text +
           std::string(static_cast<std::size_t>(trail), ' ') + "*/" + kCRLF + stars;
}

std::string TpFIBExtract::SectionComment(const std::string& title) const {
    // Giving an empty string lets callers join the heading to their text without testing the
    // option themselves.
    if (!Has(eopIncludeComments)) return {};
    return std::string(kCRLF) + kCRLF + BoxedComment(title) + kCRLF + kCRLF;
}

// Builds a condition that can be followed by "and": the outer brackets hold the or-ed groups
// together. The list needs at least one name, because an empty one would leave "in ()", which is
// not valid SQL.
std::string TpFIBExtract::InFilter(const std::vector<std::string>& names, const std::string& column) {
    std::string result;
    std::string pending = "(" + column + " in (";
    for (std::size_t i = 0; i < names.size(); ++i) {
        pending += Literal(names[i]);
        const bool last = i + 1 == names.size();
        // Starts a new "in" list to keep each one short. The first takes the names at 0 to 200,
        // which is 201 of them, and later ones up to 200. The test for the last name prevents a
        // new list with nothing in it.
        if (i > 0 && i % 200 == 0 && !last) pending += ")) or (" + column + " in (";
        else if (!last) pending += ",";
        // Breaks the SQL into lines, at a point where a name has just been finished, so no literal
        // is cut in two.
        if (pending.size() > 100) {
            result += pending + kCRLF;
            pending.clear();
        }
    }
    return "(" + result + pending + "))" + ")";
}

// ---- output --------------------------------------------------------------------------------

void TpFIBExtract::Write(const std::string& text) {
    if (toStrings_) {
        if (!strings_) return;
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // CR, LF and CRLF each end a line, and CRLF counts once. "a\r\nb" gives the entries
            // "a" and "b", and a line end at the close of the text adds no empty entry. An
            // unfinished last line becomes an entry of its own, so the next call's text starts a
            // new one.
            if (text[i] != '\r' && text[i] != '\n') continue;
            strings_->push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        if (start < text.size()) strings_->push_back(text.substr(start));
        return;
    }
    if (!script_) return;
    // The check comes before writing, so one text is not divided between two files. With a limit
    // of 1, a file of 999,990 bytes has no room for 20 more and the text opens the next file. The
    // test for a size above 0 lets a text bigger than the limit go into an empty file instead of
    // leaving that file empty.
    if (MaxFileSize > 0 &&
        static_cast<std::uint64_t>(script_->Size()) + text.size() > MaxFileSize * kSizeUnit && script_->Size() > 0)
        NextScriptFile();
    script_->WriteText(text);
}

void TpFIBExtract::OpenScriptFile(const std::string& name) {
    // The old script is closed before the next one is opened.
    script_.reset();
    scriptPath_ = SeparateFiles ? PathInFolder(outputDir_, name) : name;
    // Writes go to the file set aside for this target; scriptPath_ keeps the final name, from
    // which the next numbered name is made.
    script_ = std::make_unique<TFileStream64>(AsidePath(scriptPath_, false), fmCreate, scriptPath_);
    // Records the name as given, without the output folder, for WriteListFiles to turn into INPUT
    // lines.
    openedFiles_.push_back(name);
}

void TpFIBExtract::NextScriptFile() {
    // With SeparateFiles the folder is taken off first, because OpenScriptFile puts it on again.
    OpenScriptFile(NextNumberedName(SeparateFiles ? scriptPath_.substr(outputDir_.size()) : scriptPath_));
}

void TpFIBExtract::WriteObjectFile(const std::string& text, const std::string& object, bool append,
                                   const std::string& ext) {
    // A plain path to report in case making the real one throws.
    std::string path = outputDir_ + object + "." + ext;
    try {
        path = PathInFolder(outputDir_, FileNameOf(object, ext));
        // Appending needs the file: one of this run, or one already there.
        const bool there = !append || std::any_of(aside_.begin(), aside_.end(), [&](const auto& a) {
            return a.first == path;
        }) || std::filesystem::exists(path);
        // An append with no file to add to goes to the path itself, so nothing is set aside and
        // later put in place for it.
        TFileStream64 file(there ? AsidePath(path, append) : path, append ? fmOpenWrite : fmCreate, path);
        // Puts appended text after what is already there; in a newly created file it changes
        // nothing.
        file.Seek(0, soEnd);
        file.WriteText(text);
    } catch (const std::exception& e) {
        // Without a handler the error ends the extraction. With one, it is reported with the path
        // and the caller goes on to the next object.
        if (!OnError) throw;
        OnError(ekFileError, path, e.what());
    }
}

// The order matters: the dialect, the character set and the client library must be set before
// CREATE DATABASE or CONNECT, since they govern the connection these make. The comment with the
// time can appear even when neither statement is wanted.
void TpFIBExtract::WriteHeader() {
    if (OmitHeader) return;
    if (Has(eopIncludeComments) && !Has(eopSupressTopHeader)) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &local);
        Write(BoxedComment(std::string("Generated by Vessmark ") + stamp) + kCRLF + kCRLF);
    }
    if (!Has(eopCreateDatabase) && !Has(eopConnectDatabase)) return;
    const fbapi::AttachParams& p = db_->params();
    // Dialect 1 too: isql-fb and the script engine both create dialect 3 databases unless told.
    Write("SET SQL DIALECT " + std::to_string(dialect_ == 3 ? 3 : 1) + ";" + kCRLF + kCRLF);
    // The script's bytes are in the connection's character set (UTF8 over one without), whatever the database default.
    const std::string names = names_.HasSet() ? UpperCase(p.lcCtype) : scriptNames_.Name();
    Write("SET NAMES " + names + ";" + kCRLF + kCRLF);
    const std::string lib = ClientLibName.empty() ? p.clientLibrary : ClientLibName;
    if (!IsDefaultClientLibrary(lib)) Write("SET CLIENTLIB " + Literal(lib) + ";" + kCRLF + kCRLF);
    const bool password = Has(eopIncludePassword) && !p.password.empty();
    if (Has(eopCreateDatabase)) {
        std::string text = "CREATE DATABASE " + Literal(p.database);
        if (!p.user.empty()) text += std::string(kCRLF) + "USER " + Literal(p.user);
        if (password) text += " PASSWORD " + Literal(p.password);
        text += std::string(kCRLF) + "PAGE_SIZE " + std::to_string(db_->info().pageSize);
        if (!charset_.empty()) text += std::string(kCRLF) + "DEFAULT CHARACTER SET " + charset_;
        Write(text + ";" + kCRLF + kCRLF);
        // The secondary files are written inside a comment, so a replay creates the database
        // without them and a reader still sees how it was laid out. A length or start page of 0 or
        // less is left out.
        std::string files;
        {
            Query q(*this, "SELECT RDB$FILE_NAME, RDB$FILE_START, RDB$FILE_LENGTH FROM RDB$FILES WHERE RDB$FILE_FLAGS = 0 "
                           "ORDER BY RDB$FILE_SEQUENCE");
            while (q.Next()) {
                files += "ALTER DATABASE ADD FILE " + Literal(q.Str(0));
                if (q.Int(2) > 0) files += " LENGTH " + std::to_string(q.Int(2));
                if (q.Int(1) > 0) files += " STARTING AT PAGE " + std::to_string(q.Int(1));
                files += std::string(";") + kCRLF;
            }
        }
        if (!files.empty()) Write(std::string("/* Secondary database files") + kCRLF + files + "*/" + kCRLF + kCRLF);
        CommitRead();
    }
    // tarnwick-run goes on after CREATE DATABASE in the database's own set, isql-fb in the script's:
    // a CONNECT makes both read the rest in the script's set.
    const std::string databaseSet = charset_.empty() ? std::string("NONE") : UpperCase(charset_);
    // Without a CREATE there is nothing to be connected to, so CONNECT is needed. After a CREATE
    // it depends on the sets: a WIN1251 database in a UTF8 script gets a CONNECT, a UTF8 one does
    // not.
    if (!Has(eopCreateDatabase) || databaseSet != names) {
        std::string text = "CONNECT " + Literal(p.database);
        if (!p.user.empty()) text += " USER " + Literal(p.user);
        if (password) text += " PASSWORD " + Literal(p.password);
        Write(text + ";" + kCRLF + kCRLF);
    }
}

// Writes a script that runs the others through INPUT, and a batch file that starts it. They are
// made for SeparateFiles, or when the size limit led to two files or more; a single script needs
// neither.
void TpFIBExtract::WriteListFiles() {
    const bool due = SeparateFiles || (MaxFileSize > 0 && openedFiles_.size() >= 2);
    if (!due) return;
    std::string folder;
    std::string base = "runme";
    if (SeparateFiles) {
        folder = outputDir_;
    } else {
        // The list takes its name and folder from the script: "/out/db.sql" gives
        // "/out/db.all.sql" and "/out/db.bat".
        const std::size_t slash = fileName_.rfind('/');
        folder = slash == std::string::npos ? std::string() : fileName_.substr(0, slash + 1);
        base = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
        const std::size_t dot = base.rfind('.');
        if (dot != std::string::npos) base.erase(dot);
    }
    std::string list;
    for (const auto& name : openedFiles_) {
        // Names are recorded as opened; the list runs from its own folder.
        std::string entry = name;
        // Takes off the folder they share, so "/out/db.sql" is listed as "db.sql".
        if (!SeparateFiles && !folder.empty() && entry.rfind(folder, 0) == 0) entry = entry.substr(folder.size());
        list += "INPUT " + Literal(entry) + ";" + kCRLF;
    }
    {
        const std::string all = JoinPath(folder, base + ".all.sql");
        TFileStream64 f(AsidePath(all, false), fmCreate, all);
        f.WriteText(list);
    }
    const std::string batName = JoinPath(folder, base + ".bat");
    TFileStream64 bat(AsidePath(batName, false), fmCreate, batName);
    bat.WriteText("uvascript " + base + ".all.sql -V" + base + ".log -N -E" + kCRLF);
    // Emptied so that names from this run do not turn up in the next list.
    openedFiles_.clear();
}

void TpFIBExtract::CloseFiles() {
    script_.reset();
    blobs_.reset();
}

// Gives the path to write to for a final path, creating the file set aside on first request.
// Nothing appears under the final name until PutFilesInPlace commits it. With keepOld, the present
// content is copied first so that appending continues from it.
std::string TpFIBExtract::AsidePath(const std::string& path, bool keepOld) {
    // A target has one file aside for the whole run, so a second request returns the same path and
    // adds to what was written before. Targets are compared as text, so the same path must be
    // spelled the same way.
    for (const auto& [target, file] : aside_)
        if (target == path) return file->WritePath();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Just the first file set aside in a folder asks for the sweep; later ones there leave it out.
    const bool sweep = std::find(sweptFolders_.begin(), sweptFolders_.end(), folder) == sweptFolders_.end();
    if (sweep) sweptFolders_.push_back(folder);
    std::unique_ptr<aside::AsideFile> file;
    try {
        file = std::make_unique<aside::AsideFile>(path, aside::Options{.sweep = sweep});
        file->Close();  // written by name; a run may keep many files aside
    } catch (const aside::FileError& e) {
        exporting::ThrowFileError("Cannot create file", path, e);
    }
    if (keepOld && file->Existed())
        std::filesystem::copy_file(file->Target(), file->WritePath(), std::filesystem::copy_options::overwrite_existing);
    aside_.emplace_back(path, std::move(file));
    return aside_.back().second->WritePath();
}

// Closes the script and blob streams before anything is committed, so their content is complete.
// Files go into place one after another, in the order they were set aside. If one fails, those
// before it are already in place, while it and the rest stay in aside_.
void TpFIBExtract::PutFilesInPlace() {
    CloseFiles();
    while (!aside_.empty()) {
        try {
            aside_.front().second->Commit();
        } catch (const aside::FileError& e) {
            exporting::ThrowFileError("Cannot create file", aside_.front().first, e);
        }
        // Removed after its own commit, so another call goes on with the files that are still
        // waiting.
        aside_.erase(aside_.begin());
    }
}

// Lets go of the files without committing them. Streams that write to them should be closed first,
// as the destructor does.
void TpFIBExtract::DropAsideFiles() noexcept { aside_.clear(); }

}  // namespace tarnwick
