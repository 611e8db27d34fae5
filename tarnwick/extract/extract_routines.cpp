// Firebird 3 PSQL functions and packages, written as procedures are: a function's real head with an
// empty body before the tables (a TYPE OF COLUMN argument takes the column's own type there), a
// package's header once the tables exist and before the views (a TYPE OF COLUMN of a view column
// takes the column's type there, and the real header follows the views), and the real function bodies and
// package bodies after the triggers, when everything they may use exists. Functions of an
// external engine need nothing of the database and are written whole at once.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/type_of_column.h"

#include <algorithm>

namespace tarnwick {

namespace {
// Reads function and package sources from the system tables into two maps by name,
// functionSources_ and packageSources_, and turns them into script sections or per-object files
// over several passes. ExtractFunctionStubs and ExtractPackageHeaders fill the maps, so they must
// run before the late-header and body passes, which only read and empty them. In the body passes
// an entry is erased once its body is handled, so what remains in a map is what is still owed. For
// packages a non-empty stubHead carries a second state: the real header has not been written yet.
constexpr const char* kCRLF = "\r\n";
}

// Joins the texts into one section in the order given, which becomes the order of execution.
// Routine bodies hold semicolons of their own, so the section switches to "^" around them and back
// to ";" at the end; when the options rule out SET TERM, each text ends with Terminator() instead.
void TpFIBExtract::WriteModuleSection(const std::string& title, const std::vector<std::string>& texts) {
    // With no texts nothing is written, not even the title or an empty SET TERM pair, so callers
    // need not check first.
    if (texts.empty()) return;
    const bool setTerm = !Has(eopDontUseSetTerm) && !Has(eopSingleObject) && !Has(eopBodyOnly);
    std::string out;
    if (Has(eopIncludeComments) && !Has(eopBodyOnly)) out += SectionComment(title);
    if (setTerm) out += std::string(kCRLF) + "SET TERM ^ ;" + kCRLF + kCRLF;
    for (const auto& t : texts) out += EndLine(t) + (setTerm ? "^" : Terminator()) + kCRLF + kCRLF;
    if (setTerm) out += std::string("SET TERM ; ^") + kCRLF + kCRLF;
    Write(out);
}

// Fills functionSources_ with both heads, the body or the external clause of each function. It
// stays empty when no functions are listed or the server is older than ODS 12, where
// systemTablesReadOnly_ is false, and the later passes then find nothing to write.
void TpFIBExtract::ReadFunctions() {
    // Cleared before the early return, so sources of an earlier run can't leak into this one.
    functionSources_.clear();
    auto& functions = lists_[ekUDF];
    if (functions.empty() || !systemTablesReadOnly_) return;
    std::string sql =
        "select f.rdb$function_name,\r\nf.rdb$function_source,\r\na.rdb$argument_name,\r\n"
        "iif(a.rdb$argument_position = f.rdb$return_argument, 1, 0),\r\n"
        "fs.rdb$field_name,\r\nfs.rdb$field_type,\r\nfs.rdb$field_length,\r\nfs.rdb$field_scale,\r\n"
        "fs.rdb$field_sub_type,\r\nfs.rdb$segment_length,\r\nfs.rdb$dimensions,\r\ncr.rdb$character_set_name,\r\n"
        "co.rdb$collation_name,\r\na.rdb$argument_position,\r\nfs.rdb$character_length,\r\na.rdb$default_source,\r\n"
        "fs.rdb$field_precision,\r\na.rdb$argument_mechanism,\r\nfs.rdb$default_source,\r\na.rdb$null_flag,\r\n"
        "a.rdb$relation_name,\r\na.rdb$field_name,\r\nco2.rdb$collation_name,\r\nf.rdb$deterministic_flag,\r\n"
        "f.rdb$engine_name,\r\nf.rdb$entrypoint\r\n"
        "from rdb$functions f\r\n"
        "left join rdb$function_arguments a on (a.rdb$function_name = f.rdb$function_name)\r\n"
        "and (a.rdb$package_name is null)\r\n"
        "left join rdb$fields fs on fs.rdb$field_name = a.rdb$field_source\r\n"
        "left join rdb$character_sets cr on fs.rdb$character_set_id = cr.rdb$character_set_id\r\n"
        "left join rdb$collations co on ((fs.rdb$collation_id = co.rdb$collation_id) and "
        "(fs.rdb$character_set_id = co.rdb$character_set_id))\r\n"
        "left join rdb$collations co2 on ((a.rdb$collation_id = co2.rdb$collation_id) and "
        "(fs.rdb$character_set_id = co2.rdb$character_set_id))\r\n"
        "where (f.rdb$package_name is null) and (coalesce(f.rdb$legacy_flag, 0) = 0)\r\n"
        "and (coalesce(f.rdb$system_flag, 0) = 0)\r\n";
    // A list of 49 names is put into the query; at 50 the filter is dropped and all the functions
    // are read. Surplus rows do no harm to the stubs, which are looked up by the names in
    // lists_[ekUDF].
    if (functions.size() < 50) sql += "and " + InFilter(functions, "f.rdb$function_name") + "\r\n";
    // The order keeps a function's rows together and its arguments in the order of its signature.
    sql += "order by f.rdb$function_name, a.rdb$argument_position";
    Query q(*this, sql);
    std::string tail;
    ObjectSource src;
    // Runs on the first row of each function. It resets src and tail, which the callbacks share by
    // reference; otherwise an external clause or DETERMINISTIC would carry over to the next
    // function.
    auto start = [&](const std::string&) {
        src = ObjectSource();
        tail = q.Int(23) == 1 ? std::string(kCRLF) + "DETERMINISTIC" : "";
        if (!q.IsNull(24)) {
            // An external engine's function: its whole text at once, no body to come later.
            src.external = "EXTERNAL NAME " + Literal(q.Str(25)) + " ENGINE " + Quote(q.Str(24));
        } else {
            std::string source = q.Raw(1);
            TrimLeadingEmptyLines(source);
            src.body = Expand(source);
        }
    };
    // The return value goes to the outputs.
    auto parameter = [&](ParameterLists& p) {
        // Column 3 is 1 on the row whose position equals the function's return argument. Its type
        // alone makes up the outputs, once as declared and once in the form used by the stub;
        // other rows become inputs.
        if (q.Int(3) == 1) {
            p.outputs = ParameterType(q, false);
            p.stubOutputs = ParameterType(q, true);
        } else {
            AddParameter(q, p, false);
        }
    };
    auto finish = [&](const std::string& name, const ParameterLists& p) {
        // Gives, for input "A INTEGER" and return type INTEGER, FUNCTION, the name, the input in
        // parentheses, then RETURNS INTEGER and DETERMINISTIC if tail has it, on lines of their
        // own. Without inputs the parentheses are left out. The text ends in a line break, so
        // callers can append AS or the external clause directly.
        auto head = [&](const std::string& in, const std::string& ret) {
            std::string h = "FUNCTION " + Quote(name);
            if (!in.empty()) h += std::string(" (") + kCRLF + in + ")";
            return h + kCRLF + "RETURNS " + ret + tail + kCRLF;
        };
        src.head = head(p.inputs, p.outputs);
        src.stubHead = head(p.stubInputs, p.stubOutputs);
        src.found = true;
        functionSources_[name] = src;
    };
    // The callbacks read the current row of q, so for each function they have to run as start,
    // then parameter for its rows, then finish.
    ReadRoutineRows(q, ekUDF, start, parameter, finish);
}

// Reads the functions and writes what must exist before the tables. functionSources_ is left
// filled, because ExtractFunctionBodies takes the real heads and bodies from it.
void TpFIBExtract::ExtractFunctionStubs() {
    ReadFunctions();
    CommitRead();
    if (functionSources_.empty()) return;
    Fire(OnBeforeExtractObjects, ekFunction, "");
    std::vector<std::string> texts;
    // Without stubs the script is for the database the functions came from: they are altered there.
    const std::string create = UseCreateOrAlter ? "CREATE OR ALTER " : AlterProceduresOnly ? "ALTER " : "CREATE ";
    for (const auto& name : lists_[ekUDF]) {
        const auto it = functionSources_.find(name);
        // The list also names legacy functions, which the query in ReadFunctions leaves out, so a
        // name without a source is normal here.
        if (it == functionSources_.end()) continue;
        const ObjectSource& s = it->second;
        Fire(OnAfterExtractMetaObject, ekUDF, name);
        if (!s.external.empty()) {
            if (FilePerObject) WriteObjectFile(create + s.head + s.external, name, false, "udf");
            else texts.push_back(create + s.head + s.external);
        } else if (Has(eopCreateProcsOnly)) {
            // With eopCreateProcsOnly the whole function is written here, and
            // ExtractFunctionBodies only clears the map.
            texts.push_back(create + s.head + "AS" + kCRLF + s.body);
        } else if (!AlterProceduresOnly) {
            // The real body follows the triggers; until then the function returns NULL.
            texts.push_back(create + s.stubHead + "AS" + kCRLF + "BEGIN" + kCRLF + "  RETURN NULL;" + kCRLF + "END");
        }
        Fire(OnBeforeExtractMetaObject, ekUDF, name);
    }
    WriteModuleSection("Stored Functions", texts);
    Fire(OnAfterExtractObjects, ekFunction, "");
}

// Writes the real bodies, either for the given names or, with null, for the whole list. The named
// form can be called repeatedly for groups that must come early, since a function written once is
// gone from the map; the null form finishes the job.
void TpFIBExtract::ExtractFunctionBodies(const std::vector<std::string>* names) {
    if (Has(eopCreateProcsOnly)) {
        functionSources_.clear();
        return;
    }
    std::vector<std::string> texts;
    for (const auto& name : names ? *names : lists_[ekUDF]) {
        const auto it = functionSources_.find(name);
        // Skips names without a source, names written by an earlier call, and external functions,
        // which were complete at the stub stage.
        if (it == functionSources_.end() || !it->second.external.empty()) continue;
        const ObjectSource& s = it->second;
        const std::string text = s.head + "AS" + kCRLF + s.body;
        if (FilePerObject) WriteObjectFile(Trim((UseCreateOrAlter ? "CREATE OR ALTER " : "CREATE ") + text), name, false, "udf");
        else {
            for (auto& again : ViewsAgain(RoutineRef(rkFunction, name))) texts.push_back(std::move(again));
            // ALTER fits both cases: the stub was created earlier in this script, or, with
            // AlterProceduresOnly, the function already stands in the target database.
            texts.push_back(Trim((UseCreateOrAlter ? "CREATE OR ALTER " : "ALTER ") + text));
        }
        // s refers into this entry, so it can be erased only after the text is built.
        functionSources_.erase(it);
    }
    // The final pass also drops the entries the loop skipped, such as external functions.
    if (!names) functionSources_.clear();
    WriteModuleSection("Stored Functions", texts);
}

// Fills packageSources_ with headers and bodies. Packages are selected together with the
// procedures, hence the use of lists_[ekProcedure] here and in Selected below.
void TpFIBExtract::ReadPackages() {
    packageSources_.clear();
    auto& procs = lists_[ekProcedure];
    if (procs.empty() || !systemTablesReadOnly_) return;
    std::string sql = "select rdb$package_name, rdb$package_header_source, rdb$package_body_source from rdb$packages\r\n"
                      "where (coalesce(rdb$system_flag, 0) = 0)\r\n";
    // As the filter is left out from 50 names on, the Selected test in the row loop is what keeps
    // unselected packages out.
    if (procs.size() < 50) sql += "and " + InFilter(procs, "rdb$package_name") + "\r\n";
    sql += "order by rdb$package_name";
    // The types of the view columns that package headers name by TYPE OF COLUMN: the views come
    // after the headers, which some of them read.
    std::map<std::string, extract::ColumnTypes> viewTypes;
    {
        Query q(*this,
                "select p.rdb$package_name, p.rdb$relation_name, p.rdb$field_name, f.rdb$field_type,\r\n"
                "f.rdb$field_sub_type, f.rdb$field_length, f.rdb$field_scale, f.rdb$segment_length,\r\n"
                "f.rdb$character_length, f.rdb$field_precision, cs.rdb$character_set_name\r\n"
                "from (select rdb$package_name, rdb$relation_name, rdb$field_name, rdb$field_source\r\n"
                "from rdb$procedure_parameters where (rdb$package_name is not null) and (rdb$relation_name is not null)\r\n"
                "union select rdb$package_name, rdb$relation_name, rdb$field_name, rdb$field_source\r\n"
                "from rdb$function_arguments where (rdb$package_name is not null) and (rdb$relation_name is not null)) p\r\n"
                "join rdb$relations r on (r.rdb$relation_name = p.rdb$relation_name) and (r.rdb$view_blr is not null)\r\n"
                "join rdb$fields f on f.rdb$field_name = p.rdb$field_source\r\n"
                "left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id");
        while (q.Next()) {
            std::string type = TypeText(static_cast<int>(q.Int(3)), static_cast<int>(q.Int(4)), static_cast<int>(q.Int(5)),
                                        static_cast<int>(q.Int(6)), static_cast<int>(q.Int(7)), static_cast<int>(q.Int(8)),
                                        static_cast<int>(q.Int(9, -1)));
            const int t = static_cast<int>(q.Int(3));
            // Only the character types, 14 and 37, name a set, and only where it differs from
            // charset_ or the option demands it: with charset_ UTF8, a WIN1252 column gets "
            // CHARACTER SET WIN1252" and a UTF8 column gets nothing.
            if ((t == 14 || t == 37) && !q.IsNull(10) && (q.Str(10) != charset_ || Has(eopAlwaysIncludeCharacterSet)))
                type += " CHARACTER SET " + q.Str(10);
            viewTypes[q.Str(0)][{q.Str(1), q.Str(2)}] = type;
        }
    }
    Query q(*this, sql);
    while (q.Next()) {
        const std::string name = q.Str(0);
        // A package whose header source is null has nothing to write and is left out altogether; a
        // null body only leaves s.body empty, which ExtractPackageBodies takes as no body.
        if (!Selected(ekProcedure, name) || q.IsNull(1)) continue;
        ObjectSource s;
        s.found = true;
        std::string header = q.Raw(1), body = q.Raw(2);
        TrimLeadingEmptyLines(header);
        TrimLeadingEmptyLines(body);
        s.head = Expand(header);
        if (!q.IsNull(2)) s.body = Expand(body);
        // stubHead is set only for packages that name a view column. Left empty, it tells the
        // later passes that the first header written is already the real one.
        if (const auto it = viewTypes.find(name); it != viewTypes.end()) s.stubHead = extract::ReplaceTypeOfColumn(s.head, it->second);
        packageSources_[name] = s;
    }
}

void TpFIBExtract::ExtractPackageHeaders() {
    ReadPackages();
    CommitRead();
    if (packageSources_.empty()) return;
    Fire(OnBeforeExtractObjects, ekPackage, "");
    std::vector<std::string> texts;
    for (const auto& [name, s] : packageSources_) {
        Fire(OnAfterExtractMetaObject, ekProcedure, name);
        // Without stubs the script is for the database the package came from, whose views exist:
        // its real header altered there.
        const std::string create = std::string(UseCreateOrAlter      ? "CREATE OR ALTER "
                                               : AlterProceduresOnly ? "ALTER "
                                                                     : "CREATE ") +
                                   "PACKAGE " + Quote(name) + " AS" + kCRLF;
        // A package's own file holds its header and its body.
        if (FilePerObject) WriteObjectFile(EndLine(create + Trim(s.head)) + Terminator() + kCRLF, name, false, "pkg");
        else texts.push_back(create + Trim(s.stubHead.empty() || AlterProceduresOnly ? s.head : s.stubHead));
        Fire(OnBeforeExtractMetaObject, ekProcedure, name);
    }
    WriteModuleSection("Packages", texts);
    Fire(OnAfterExtractObjects, ekPackage, "");
}

// Replaces the provisional headers by the real ones once the views exist. Per-object files and
// AlterProceduresOnly scripts got the real header in ExtractPackageHeaders, so they have nothing
// to replace.
void TpFIBExtract::WriteLatePackageHeaders() {
    if (FilePerObject || AlterProceduresOnly) return;
    std::vector<std::string> texts;
    for (auto& [name, s] : packageSources_) {
        if (s.stubHead.empty()) continue;
        // A header typed by a view column over a routine whose real head is still to come waits for it,
        // with its body (ExtractPackageBodies).
        const bool waits = std::any_of(typedThrough_.begin(), typedThrough_.end(), [&, &n = name](const auto& p) {
            // A pair that leads from the package back to itself doesn't count; otherwise the
            // header would wait for its own package.
            return p.first == RoutineRef(rkPackage, n) && p.second != p.first && RoutinePending(p.second);
        });
        if (waits) continue;
        texts.push_back(AlteredPackageHeader(name, s.head));
        // Marks the real header as written, so ExtractPackageBodies doesn't write it a second
        // time.
        s.stubHead.clear();
    }
    WriteModuleSection("Packages", texts);
}

std::string TpFIBExtract::AlteredPackageHeader(const std::string& name, const std::string& header) const {
    return std::string(UseCreateOrAlter ? "CREATE OR ALTER " : "ALTER ") + "PACKAGE " + Quote(name) + " AS" + kCRLF +
           Trim(header);
}

std::string TpFIBExtract::NoteComment(std::string text) {
    for (std::size_t at = text.find("*/"); at != std::string::npos; at = text.find("*/", at)) text.insert(at + 1, " ");
    return "/* " + text + " */" + kCRLF;
}

// CREATE is enough where the script has just created the package. With the other two options the
// target may already have a body, which RECREATE replaces.
std::string TpFIBExtract::PackageBodyStatement(const std::string& name, const ObjectSource& s) const {
    return std::string(UseCreateOrAlter || AlterProceduresOnly ? "RECREATE " : "CREATE ") + "PACKAGE BODY " +
           Quote(name) + " AS" + kCRLF + Trim(s.body);
}

void TpFIBExtract::ExtractPackageBodies(const std::vector<std::string>* names) {
    std::vector<std::string> all;
    // The names are copied first because the loop below erases entries, which would invalidate an
    // iterator walking the map itself.
    if (!names)
        for (const auto& [name, s] : packageSources_) all.push_back(name);
    std::vector<std::string> texts;
    for (const auto& name : names ? *names : all) {
        const auto it = packageSources_.find(name);
        if (it == packageSources_.end()) continue;
        const ObjectSource& s = it->second;
        // A real header that waited for the real heads of other routines (WriteLatePackageHeaders).
        if (!FilePerObject && !AlterProceduresOnly && !s.stubHead.empty()) {
            // The order matters: the texts from ViewsAgain, then the real header, then the body
            // further down, which has to match that header.
            for (auto& again : ViewsAgain(RoutineRef(rkPackage, name))) texts.push_back(std::move(again));
            texts.push_back(AlteredPackageHeader(name, s.head));
        }
        // A package without a body ends here, but only after a header still owed to it has been
        // written.
        if (s.body.empty()) {
            packageSources_.erase(it);
            continue;
        }
        const std::string text = PackageBodyStatement(name, s);
        if (FilePerObject) {
            // The header opened this package's file with false in the third argument; true and the
            // leading blank line go with a body that follows it there.
            WriteObjectFile(std::string(kCRLF) + EndLine(text) + Terminator() + kCRLF, name, true, "pkg");
            packageSources_.erase(it);
            continue;
        }
        const auto note = latePackageNotes_.find(name);
        texts.push_back(note == latePackageNotes_.end()
                            ? text
                            : NoteComment(Quote(name) + ": views over views read its procedures, and Firebird 3 refuses "
                                          "its body while they stand; its body cannot come before them, for " +
                                          note->second + ".") +
                                  text);
        packageSources_.erase(it);
    }
    if (!names) packageSources_.clear();
    WriteModuleSection("Package Bodies", texts);
}

}  // namespace tarnwick
