// uvac_ExtractMetadata, uvac_GetObjectScript and uvac_GetViewRecreateScript: a connected
// Firebird database (or a part of it) written as a script through the metadata extractor, set up
// from an option text read key by key in a fixed order.
#include "tarnwick/block/code_formatter.h"
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/constants.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/keywords.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/var_value.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/extractor.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <charconv>
#include <filesystem>
#include <optional>

namespace tarnwick::block {

namespace {

using data::BlockConnection;

// Never returns, so a caller can test a pointer, call this and use the pointer on the next line
// without a branch of its own.
[[noreturn]] void Fail(const std::string& message) { throw BlockError(BlockError::Kind::Argument, message); }

// A null argument reads as empty text, which lets a script pass NULL for the options, the progress
// block or a name it does not want to give.
std::string TextArg(CallContext& c, std::size_t i) { return c.arg(i).isNull() ? std::string() : toText(c.arg(i)); }

// The database of a Database argument: a live Firebird connection handle of the block.
ScriptDatabase& DatabaseArg(CallContext& c) {
    // The order of the tests matters: a null handle or one of another sort ends in the first
    // message, the kind of server is checked before the database is asked for, and Connected() is
    // called only on a pointer known to be set. The reference handed back still belongs to the
    // connection, so callers must not keep it beyond their own call.
    const Value& v = c.arg(0);
    BlockConnection* connection = v.isNull() ? nullptr : data::DataOf(c.block).Handles().find<BlockConnection>(v);
    if (!connection) Fail(data::kWrongConnection);
    if (!connection->IsFirebird()) Fail("The connection is no InterBase/Firebird connection.");
    if (!connection->Database() || !connection->Database()->Connected()) Fail("The connection is not connected.");
    return *connection->Database();
}

// Adapter that lends the block formatter's two body functions to the extractor. The extractor
// holds only a pointer to it, so the object has to outlive the extraction call.
class FormatterSwitch final : public ExtractBodySwitch {
public:
    // The block:: prefix is needed: without it the name would find this member first and the call
    // would recurse without end.
    std::string DisableModuleBody(std::string_view source) const override { return block::DisableModuleBody(source); }
    std::string DisableTriggerBody(std::string_view source) const override { return block::DisableTriggerBody(source); }
};

// The option text: each key read once (names without regard to case) and removed.
class ExtractOptions {
public:
    // Both lists are split from the same text, so item i of one is item i of the other. Take
    // relies on that and removes from both at the same index.
    explicit ExtractOptions(const std::string& text) {
        list_.SetOptionsText(text);
        written_.SetOptionsText(text, true);
    }

    // The value of the first item of the key (bare: empty); nullopt when absent. asWritten: with
    // its double quotes, which mark the names of a list that keep their case.
    std::optional<std::string> Take(std::string_view name, bool asWritten = false) {
        // The key is compared in the list without quotes, while the value may come from the other
        // one. The item is copied before the removals, because they shift what stands at i. If a
        // key is given twice, the first item wins and the second stays in the lists until the key
        // is asked for again.
        for (std::size_t i = 0; i < list_.Count(); ++i) {
            const std::string item = asWritten ? written_[i] : list_[i];
            if (!SameText(Trim(TMyStringList::NameOf(list_[i])), name)) continue;
            Remove(list_, i);
            Remove(written_, i);
            // A key without an equals sign gives empty text, not nullopt. The callers need the
            // difference: "DDLOnly" alone counts as on, a missing DDLOnly as off.
            return item.find('=') == std::string::npos ? std::string() : TMyStringList::ValueOf(item);
        }
        return std::nullopt;
    }
    // Empty, 1 and TRUE in any case are on; every other text is off, so "YES" or "2" denies the
    // option.
    static bool IsOn(const std::string& value) {
        const std::string v = UpperCase(Trim(value));
        return v.empty() || v == "1" || v == "TRUE";
    }
    // An absent key is off, a bare key is on. The key is used up either way, so a second Flag of
    // the same name would normally answer false.
    bool Flag(std::string_view name) {
        const auto v = Take(name);
        return v && IsOn(*v);
    }
    // set/clear: an absent key clears the member.
    void SetClear(std::string_view name, TpFIBExtract& x, TExtractOption o) { SetBit(x, o, Flag(name)); }
    // keep-unless-denied: only a value that is not on clears it.
    void KeepUnlessDenied(std::string_view name, TpFIBExtract& x, TExtractOption o) {
        // An absent key leaves the bit as the extractor already had it. This is the difference
        // from SetClear, which would clear it.
        const auto v = Take(name);
        if (v) SetBit(x, o, IsOn(*v));
    }
    // comments-on-denial: only a value that is not on turns comments on.
    void CommentsOnDenial(TpFIBExtract& x) {
        // Absent or on, the key changes nothing. Both callers start from an option mask without
        // eopIncludeComments, so their scripts have no comments unless the text says, for example,
        // SupressComments=0. Scripts must write the key just as it is spelled here.
        const auto v = Take("SupressComments");
        if (v && !IsOn(*v)) SetBit(x, eopIncludeComments, true);
    }
    static void SetBit(TpFIBExtract& x, TExtractOption o, bool on) {
        // Touches the one bit and leaves the other options as they were.
        x.Options = on ? (x.Options | Bit(o)) : (x.Options & ~Bit(o));
    }

private:
    static void Remove(TMyStringList& l, std::size_t i) {
        // Copies all items but the one at i, in their old order, so the indexes of the two lists
        // still match afterwards.
        TMyStringList rest;
        for (std::size_t j = 0; j < l.Count(); ++j)
            if (j != i) rest.Add(l[j]);
        l = std::move(rest);
    }

    TMyStringList list_;
    TMyStringList written_;   // the same items with their double quotes
};

// GenerateCreate and GenerateConnect; true when either left its statement on.
bool ReadCreateConnect(ExtractOptions& o, TpFIBExtract& x) {
    // The two statements exclude each other, and the later key wins. With both keys on, create is
    // set first, then GenerateConnect sets connect and clears create. With GenerateCreate alone,
    // create stays and the else branch below clears connect. With neither, both bits end up
    // cleared, whatever they were before.
    if (o.Flag("GenerateCreate")) {
        ExtractOptions::SetBit(x, eopCreateDatabase, true);
        ExtractOptions::SetBit(x, eopConnectDatabase, false);
    } else {
        ExtractOptions::SetBit(x, eopCreateDatabase, false);
    }
    if (o.Flag("GenerateConnect")) {
        ExtractOptions::SetBit(x, eopConnectDatabase, true);
        ExtractOptions::SetBit(x, eopCreateDatabase, false);
    } else {
        ExtractOptions::SetBit(x, eopConnectDatabase, false);
    }
    // The single-object and view functions use this answer to bring the script header back;
    // uvac_ExtractMetadata ignores it, since there DDLOnly decides on the header.
    return (x.Options & (Bit(eopCreateDatabase) | Bit(eopConnectDatabase))) != 0;
}

// The keys both uvac_ExtractMetadata and uvac_GetObjectScript read, in their order.
void ReadStatementKeys(ExtractOptions& o, TpFIBExtract& x) {
    // Each key here is set or cleared, never left alone: as soon as an option text is given, a key
    // it does not mention is switched off. With an empty option text the callers skip this
    // function and the members keep their earlier values.
    o.SetClear("DescriptionsAsUpdate", x, eopDescAsUpdate);
    o.SetClear("UseComment", x, eopUseComment);
    o.SetClear("ExtractPrivileges", x, eopExtractPrivileges);
    o.SetClear("OnlySelectedPrivileges", x, eopCheckPrivilegesObjects);
    o.SetClear("UseReinsert", x, eopUseReinsert);
    o.SetClear("TrimStrings", x, eopTrimTrailings);
    o.SetClear("DontUseSetTerm", x, eopDontUseSetTerm);
    o.SetClear("UseSEQUENCE", x, eopUseSequenceSyntax);
    x.ExtractBlobs = o.Flag("ExtractBLOBs");
    x.ExcludeUVA = o.Flag("ExcludeUVA");
    x.ExcludeTMP = o.Flag("ExcludeTMP");
    x.DecodeDomains = o.Flag("DecodeDomains");
}

void ReadDateFormat(ExtractOptions& o, TpFIBExtract& x) {
    const auto v = o.Take("DateFormat");
    if (v && !Trim(*v).empty()) x.SetDateFormat(UpperCase(*v));
    if (!x.DateFormat().empty()) x.SetDateTimeFormat(x.DateFormat() + " hh:mm:ss");
}

// The quotes themselves are gone from the text, so the flag is the only trace of them. ReadList
// needs it to tell the name "ALL" from the word ALL.
struct ListItem {
    std::string text;
    bool quoted = false;   // had a part in double quotes
};

// Items separated by commas or blanks; an item in double quotes may hold both.
std::vector<ListItem> CommaItems(const std::string& text) {
    // Splits in one pass, with quotes switching the separators off. From emp, "My Table" come emp,
    // not quoted, and My Table, quoted; the blank after the comma closes an empty item, which is
    // dropped.
    std::vector<ListItem> items;
    ListItem item;
    bool inQuotes = false;
    // The added comma closes the last item, so no separate step is needed after the loop.
    for (char ch : text + ",") {
        if (ch == '"') {
            inQuotes = !inQuotes;
            item.quoted = true;
            continue;
        }
        // The cast keeps bytes of 0x80 and above, as in UTF-8 letters, from counting as negative
        // and so as blanks where char is signed.
        if (!inQuotes && (ch == ',' || static_cast<unsigned char>(ch) <= ' ')) {
            // Empty pieces between separators vanish, but a pair of quotes with nothing inside
            // still makes an item.
            if (item.quoted || !item.text.empty()) items.push_back(std::move(item));
            // Clears the quoted flag too; otherwise one quoted name would mark all that follow.
            item = {};
            continue;
        }
        item.text += ch;
    }
    return items;
}

// A block's texts are UTF-8; the extractor matches names, and sends its WHERE clauses, in the set
// of the connection it reads, and writes its script in that set (UTF-8 over one without).
class ToConnection {
public:
    // The set is read from the database handle once, here, so the object must be made after
    // DatabaseArg has confirmed the connection.
    ToConnection(CallContext&, ScriptDatabase& db) : to_(ConnectionCharset::Of(db.Handle())) {}
    std::string operator()(const std::string& text) const {
        try {
            return to_.FromUtf8(text);
        } catch (const CharsetError&) {
            return text;  // no UTF-8, or a name the connection cannot hold: as it stands, found nowhere
        }
    }
    // The way back for scripts and object names that the extractor produced, before they reach the
    // block.
    std::string Back(const std::string& script) const { return to_.ToUtf8OrAsIs(script); }

private:
    ConnectionCharset to_;
};

// Object names arrive upper-cased, as the server folds names written without quotes; a name
// in double quotes (a mixed-case or blank-holding name) is taken as written.
void ReadList(ExtractOptions& o, TpFIBExtract& x, std::string_view key, int kind, const ToConnection& names) {
    // Taken with its quotes, since CommaItems needs them to see which names keep their case.
    const auto v = o.Take(key, true);
    const std::string value = v ? Trim(*v) : std::string();
    if (value.empty()) {
        // No value means all objects of the kind, except table data, which has to be asked for by
        // name or with ALL. An option text that says nothing of lists therefore gives the whole
        // structure and no rows.
        x.SetExtractAll(kind, kind != ekData);
        return;
    }
    // Items are handled from left to right, and ALL or NONE ends the reading, so whatever follows
    // is ignored. Tables=emp,"Order x" adds EMP and Order x; Tables=emp,NONE adds EMP and then
    // drops it again.
    for (const auto& item : CommaItems(value)) {
        if (item.quoted) {
            x.AddObjectName(kind, names(item.text));
            continue;
        }
        // Folded while still UTF-8; the conversion to the connection's set comes after, on the
        // upper-cased word.
        const std::string word = UpperCase(Trim(item.text));
        if (word == "ALL") {
            x.SetExtractAll(kind, true);
            return;
        }
        if (word == "NONE") {
            x.SetExtractAll(kind, false);
            x.ClearObjectNames(kind);
            return;
        }
        x.AddObjectName(kind, names(word));
    }
}

// Joins the block language's reserved words with the SQL keywords. The list is built anew for each
// extraction because it is moved into the extractor.
void SetupKeywords(TpFIBExtract& x) {
    KeywordList words(BlockReservedWords());
    TKeywordList sql;
    AddSQLKeywords(sql, 0, 3);
    words.AddAll(sql.Words());
    x.KeyWords = std::move(words);
}

// The extractor gets a pointer to the handle and does not take the connection over; the database
// must stay open until the extraction has ended.
void Connect(TpFIBExtract& x, ScriptDatabase& db) {
    x.SetDatabase(&db.Handle());
    x.ClientLibName = db.ClientLibName;
}

// A callback block told the progress of a whole-database extraction.
struct ExtractCallback {
    // The prefix is shared between the handlers: the start of a group of objects sets it, and each
    // object after that is reported with it, as in "Extracting tables: EMP".
    CallbackBlock block;
    std::string prefix;
    ExtractCallback(TUVABlock& caller, const std::string& text) : block(caller, text) {}

    // Object names come in the connection's set; the block takes them in UTF-8.
    void Wire(TpFIBExtract& x, const ToConnection& names) {
        // With no callback text to run, the handlers stay unset. Otherwise they capture this
        // object and the converter by reference, so both must stay in place until the extraction
        // returns.
        if (!block.Runs()) return;
        x.OnBeforeExtractObjects = [this](int kind, const std::string&) {
            static const char* const prefixes[] = {
                "Extracting domain: ",   "Extracting tables: ",     "Extracting views: ",
                "Extracting procedures: ", "Extracting triggers: ", "Extracting generators: ",
                "Extracting exceptions: ", "Extracting UDFs: ",     "Extracting roles: ",
                "Extracting data from ", "Extracting primary keys: ", "Extracting foreign keys: ",
                "Extracting checks: ",   "Extracting indices: "};
            // The kind is the index into the table, so the order of the fourteen texts must follow
            // the numbers of the ek constants. Kinds outside that range are named one by one
            // below.
            if (kind >= 0 && kind < 14) prefix = prefixes[kind];
            else if (kind == ekFunction) prefix = "Extracting functions: ";
            else if (kind == ekPackage) prefix = "Extracting packages: ";
            else if (kind == ekDdlTrigger) prefix = "Extracting DDL triggers: ";
        };
        x.OnBeforeExtractMetaObject = [this, &names](int, const std::string& name) {
            block.Notify(Value::text(prefix + names.Back(name)));
        };
        x.OnBeforeExtractData = [this, &names](int, const std::string& name) {
            block.Notify(Value::text(prefix + names.Back(name)));
        };
    }
};

// Sets the extractor up from the arguments, then from the options in the order below, and runs it
// last into files. Later steps depend on earlier ones: the comments on VCSFiles, the directory on
// both file modes.
void uvac_ExtractMetadata(CallContext& c) {
    ScriptDatabase& db = DatabaseArg(c);
    const std::string scriptFile = TextArg(c, 1);
    const std::string optionsText = TextArg(c, 2);
    const ToConnection names(c, db);
    TpFIBExtract x;
    Connect(x, db);
    x.SetFileName(scriptFile);
    // These are added to the extractor's own defaults, not put in their place, and are all the
    // set-up there is when the option text is empty.
    x.Options |= Bit(eopIncludeComments) | Bit(eopUseDomainDefault);
    ExtractCallback callback(*c.block, TextArg(c, 3));
    callback.Wire(x, names);

    std::vector<std::string> whereClauses;
    if (!Trim(optionsText).empty()) {
        ExtractOptions o(optionsText);
        // With VCSFiles the second argument names a directory instead of a file. The key is read
        // first because the comment option below depends on FilePerObject.
        if (o.Flag("VCSFiles")) {
            x.SetFileName("");
            x.FilePerObject = true;
            x.SetOutputDir(scriptFile);
        }
        x.Options |= Bit(eopIncludeComments) | Bit(eopUseDomainDefault);
        // One file for each object always goes without comments, whatever SupressComments says.
        if (o.Flag("SupressComments") || x.FilePerObject) ExtractOptions::SetBit(x, eopIncludeComments, false);
        o.SetClear("IncludeCharset", x, eopAlwaysIncludeCharacterSet);
        o.SetClear("SeparateComputedBy", x, eopCreateComputedFieldsSeparately);
        o.SetClear("SetGenerators", x, eopSetGenerators);
        ReadCreateConnect(o, x);
        o.SetClear("IncludePassword", x, eopIncludePassword);
        o.SetClear("ExtractDescriptions", x, eopExtractDescriptions);
        // These three stay as the extractor has them unless denied, for example by
        // ExtractIndices=0. In uvac_GetObjectScript the same keys are off when absent.
        o.KeepUnlessDenied("ExtractIndices", x, eopExtractIndices);
        o.KeepUnlessDenied("ExtractReferences", x, eopExtractReferences);
        o.KeepUnlessDenied("ExtractChecks", x, eopExtractChecks);
        ReadStatementKeys(o, x);
        // The trimmed text must be a whole number of at least 1 to its last character. "500x",
        // "0", "-5" or a number too large for long gives nullopt, and the member then keeps its
        // value without an error.
        auto positive = [&](std::string_view key) -> std::optional<long> {
            const auto v = o.Take(key);
            if (!v) return std::nullopt;
            const std::string t = Trim(*v);
            long n = 0;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
            if (ec != std::errc() || end != t.data() + t.size() || n < 1) return std::nullopt;
            return n;
        };
        if (const auto n = positive("CommitAfter")) x.CommitAfter = static_cast<int>(std::min(*n, 2147483647L));
        // Limited before the cast to 16 bits: 70000 becomes 65535, where the bare cast would wrap
        // it to 4464.
        if (const auto n = positive("MaxFileSize")) x.MaxFileSize = static_cast<std::uint16_t>(std::min(*n, 65535L));
        x.SeparateFiles = o.Flag("SeparateFiles");
        if (x.SeparateFiles) {
            // The files go beside the script: "/data/out/db.sql" gives "/data/out/", and "db.sql",
            // having no slash, gives the current directory.
            const std::size_t slash = scriptFile.rfind('/');
            x.SetOutputDir(slash == std::string::npos ? std::string(".") : scriptFile.substr(0, slash + 1));
        }
        ReadDateFormat(o, x);
        x.AlterProceduresOnly = o.Flag("AlterProceduresOnly");
        x.AlterTriggersOnly = o.Flag("AlterTriggersOnly");
        // This key decides only on the header. Whether rows are written depends on DataTables.
        x.OmitHeader = o.Flag("DDLOnly");
        x.UseCreateOrAlter = o.Flag("UseCreateOrAlter");
        ReadList(o, x, "Domains", ekDomain, names);
        ReadList(o, x, "Tables", ekTable, names);
        ReadList(o, x, "Views", ekView, names);
        ReadList(o, x, "Triggers", ekTrigger, names);
        ReadList(o, x, "Procedures", ekProcedure, names);
        ReadList(o, x, "Generators", ekGenerator, names);
        ReadList(o, x, "Exceptions", ekException, names);
        ReadList(o, x, "UDFs", ekUDF, names);
        ReadList(o, x, "Roles", ekRole, names);
        ReadList(o, x, "DataTables", ekData, names);
        // The value is the name of a variable of the block, not a clause. Each non-null element
        // becomes one clause, in order and in the connection's set; a name the block does not know
        // yields no clauses and no error.
        if (const auto where = o.Take("WhereVar"); where && !Trim(*where).empty()) {
            if (VarValue* var = c.block->FindValue(Trim(*where))) {
                for (std::size_t i = 0; i < var->elementLength(); ++i) {
                    const Value v = var->getElementAt(static_cast<std::int64_t>(i));
                    if (!v.isNull()) whereClauses.push_back(names(toText(v)));
                }
            }
        }
    }
    x.WhereClauses = whereClauses;
    // Done after the options, since they choose the directory, and before the extraction, so that
    // a directory that cannot be made stops the call before any script is written. One that
    // already exists is no error.
    if (x.FilePerObject || x.SeparateFiles) {
        std::error_code ec;
        std::filesystem::create_directories(x.OutputDir(), ec);
        if (ec || !std::filesystem::is_directory(x.OutputDir()))
            throw BlockError(BlockError::Kind::Operation, "Cannot create directory \"" + x.OutputDir() + "\"");
    }
    SetupKeywords(x);
    FormatterSwitch formatter;
    x.BodySwitch = &formatter;
    x.ExtractToFile();
}

// Every line gets its line end, the last one too; no lines give empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// Whether the database holds an object of the dbo kind (1 to 9) under exactly that name: the
// script of one that is missing (a misspelt or lower-case name) is empty, not the extractor's frame.
bool ObjectExists(ScriptDatabase& db, std::int64_t kind, const std::string& name) {
    // Kind 3 is a standalone procedure or a package, kind 7 a standalone function: a packaged
    // routine is written with its package only.
    static const char* const kSources[] = {
        "RDB$FIELDS WHERE RDB$FIELD_NAME = ",
        "RDB$RELATIONS WHERE RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME = ",
        "RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS NULL AND RDB$PROCEDURE_NAME = ",
        "RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ",
        "RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ",
        "RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL AND RDB$RELATION_NAME = ",
        "RDB$FUNCTIONS WHERE RDB$PACKAGE_NAME IS NULL AND RDB$FUNCTION_NAME = ",
        "RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = ",
        "RDB$ROLES WHERE RDB$ROLE_NAME = "};
    // Must agree with the VARCHAR(1000) of the cast: a longer name would fail on the server
    // instead of simply not being found.
    constexpr std::size_t kLongest = 1000;  // far beyond any name the system tables hold
    if (name.empty() || name.size() > kLongest) return false;
    // The name travels as a parameter, so quotes in it need no escaping. The cast gives the
    // parameter its own length; compared directly, it would take the column's type, and a name
    // longer than the column would raise an error.
    const std::string parameter = "CAST(? AS VARCHAR(1000))";
    // The kind is the index plus one, and nothing checks it here: the caller must pass 1 to 9.
    std::string sql = std::string("SELECT 1 FROM ") + kSources[kind - 1] + parameter;
    // The second half has its own question mark, which is why kind 3 binds the name twice below.
    if (kind == 3) sql += " UNION ALL SELECT 1 FROM RDB$PACKAGES WHERE RDB$PACKAGE_NAME = " + parameter;
    // A read-only transaction of its own, which does not wait for locks. It sees committed objects
    // only, so one created in a transaction still open is reported as missing.
    fbapi::Transaction tr(db.Handle(), "read, read_committed, rec_version, nowait");
    fbapi::Statement st(tr, sql, false);
    st.setText(0, name);
    if (kind == 3) st.setText(1, name);
    st.execute(tr);
    // One row is enough, as only the existence counts.
    const bool found = st.fetch();
    st.close();
    tr.commit();
    return found;
}

// Writes the script of one object and returns it as text. The result is null until the end, so
// empty text means an object that was not found, not a call that failed.
void uvac_GetObjectScript(CallContext& c) {
    c.result = Value();
    ScriptDatabase& db = DatabaseArg(c);
    const ToConnection toConnection(c, db);
    // Converted to the connection's set but neither trimmed nor upper-cased: the name must match
    // the stored one exactly, unlike the unquoted names of ReadList.
    const std::string objectName = toConnection(TextArg(c, 1));
    const std::int64_t objectType = c.arg(2).isNull() ? 0 : toInt64(c.arg(2));
    const std::string optionsText = TextArg(c, 3);
    TpFIBExtract x;
    Connect(x, db);
    // Assigned, not added, so the extractor's defaults are gone and indices, references and checks
    // appear only when their keys ask for them.
    x.Options = Bit(eopSingleObject) | Bit(eopUseDomainDefault);
    x.OmitHeader = true;
    if (!Trim(optionsText).empty()) {
        ExtractOptions o(optionsText);
        o.CommentsOnDenial(x);
        o.SetClear("IncludeCharset", x, eopAlwaysIncludeCharacterSet);
        o.SetClear("SeparateComputedBy", x, eopCreateComputedFieldsSeparately);
        o.SetClear("SetGenerators", x, eopSetGenerators);
        // A create or connect statement belongs to the header, so asking for either turns the
        // header back on.
        if (ReadCreateConnect(o, x)) x.OmitHeader = false;
        o.SetClear("IncludePassword", x, eopIncludePassword);
        o.SetClear("ExtractDescriptions", x, eopExtractDescriptions);
        o.SetClear("ExtractPrimaryKeys", x, eopExtractPrimaryKeys);
        o.SetClear("ExtractIndices", x, eopExtractIndices);
        o.SetClear("ExtractReferences", x, eopExtractReferences);
        o.SetClear("ExtractChecks", x, eopExtractChecks);
        ReadStatementKeys(o, x);
        x.SeparateFiles = false;
        ReadDateFormat(o, x);
        x.AlterProceduresOnly = o.Flag("AlterProceduresOnly");
        x.AlterTriggersOnly = o.Flag("AlterTriggersOnly");
        x.UseCreateOrAlter = o.Flag("UseCreateOrAlter");
    }
    // The dbo constants: 1 domain, 2 table, 3 procedure, 4 generator, 5 trigger, 6 view, 7 external
    // function, 8 exception, 9 role.
    static const int kinds[] = {-1, ekDomain, ekTable, ekProcedure, ekGenerator, ekTrigger, ekView, ekUDF, ekException, ekRole};
    // The table above has an unused first entry so that the type serves as the index: 6, a view,
    // picks ekView. A null type or one outside 1 to 9 skips both the existence check and the name.
    if (objectType >= 1 && objectType <= 9) {
        if (!ObjectExists(db, objectType, objectName)) {
            c.result = Value::text("");
            return;
        }
        x.AddObjectName(kinds[objectType], objectName);
    }
    SetupKeywords(x);
    std::vector<std::string> lines;
    x.ExtractToStrings(lines);
    c.result = Value::text(toConnection.Back(JoinLines(lines)));
}

// Writes a recreate script for one or more views and returns it as text, with optional progress
// messages.
void uvac_GetViewRecreateScript(CallContext& c) {
    c.result = Value();
    ScriptDatabase& db = DatabaseArg(c);
    const std::string viewName = TextArg(c, 1);
    const std::string optionsText = TextArg(c, 2);
    TpFIBExtract x;
    Connect(x, db);
    // Descriptions and privileges are on from the start. ReadStatementKeys is not called here, so
    // an option text that leaves them out does not switch them off.
    x.Options = Bit(eopExtractDescriptions) | Bit(eopSingleObject) | Bit(eopExtractPrivileges) |
                Bit(eopCheckPrivilegesObjects) | Bit(eopUseDomainDefault) | Bit(eopRecreateScript);
    x.OmitHeader = true;
    CallbackBlock progress(*c.block, TextArg(c, 3));
    // The handler refers to the local progress block, which therefore has to live until
    // ExtractToStrings returns. The extractor's message id is passed on with the text.
    if (progress.Runs())
        x.OnProgress = [&progress](int id, const std::string& text) { progress.Notify(text, id); };
    if (!Trim(optionsText).empty()) {
        ExtractOptions o(optionsText);
        o.CommentsOnDenial(x);
        if (ReadCreateConnect(o, x)) x.OmitHeader = false;
        o.SetClear("IncludePassword", x, eopIncludePassword);
        o.SetClear("DescriptionsAsUpdate", x, eopDescAsUpdate);
        o.SetClear("UseComment", x, eopUseComment);
        o.SetClear("DontUseSetTerm", x, eopDontUseSetTerm);
        x.UseCreateOrAlter = o.Flag("UseCreateOrAlter");
        x.SeparateFiles = false;
    }
    // The view names are read whatever the options say.
    std::string names = viewName;
    // Commas become semicolons so that the option-list splitter separates the names: "V1,V2;V3"
    // gives three items.
    for (char& ch : names)
        if (ch == ',') ch = ';';
    TMyStringList items;
    items.SetOptionsText(names);
    const ToConnection toConnection(c, db);
    // Blank pieces, as between the commas of "V1,,V2", are skipped. Names are trimmed, but their
    // case is kept.
    for (const auto& item : items.Items())
        if (!Trim(item).empty()) x.AddObjectName(ekView, toConnection(Trim(item)));
    SetupKeywords(x);
    FormatterSwitch formatter;
    x.BodySwitch = &formatter;
    std::vector<std::string> lines;
    x.ExtractToStrings(lines);
    c.result = Value::text(toConnection.Back(JoinLines(lines)));
}

// Ties the names that scripts call to the functions above; a new function of this group needs its
// entry here to be handed out by extractBodies.
const BodyEntry kBodies[] = {
    {"uvac_ExtractMetadata", uvac_ExtractMetadata},
    {"uvac_GetObjectScript", uvac_GetObjectScript},
    {"uvac_GetViewRecreateScript", uvac_GetViewRecreateScript},
};

}  // namespace

// The span only points at the table, which is static and so stays valid for the whole run.
std::span<const BodyEntry> extractBodies() { return kBodies; }

}  // namespace tarnwick::block
