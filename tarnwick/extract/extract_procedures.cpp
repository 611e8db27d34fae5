// Stored procedures in two passes: every procedure with its real head and a stub body early
// (tables, views and triggers may use it), and its real body after the triggers (it may use
// them). CreateProcsOnly writes each one complete at once.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>

namespace tarnwick {

namespace {
constexpr const char* kCRLF = "\r\n";
}

std::string TpFIBExtract::ProcedureParameter(Query& q, bool stub) {
    return "    " + Quote(q.Str(2)) + " " + ParameterType(q, stub);
}

// Groups the joined rows into routines: start runs on a routine's first row, parameter on each row
// that has one, finish when the name changes or the rows end. Rows A, A, B give start A, two
// parameters, finish A, start B, one parameter, finish B. The rows must come sorted by name, or
// one routine would be started twice. By the time finish runs the cursor has moved on, so finish
// must use only what start and parameter collected, not the query.
void TpFIBExtract::ReadRoutineRows(Query& q, int kind, const std::function<void(const std::string&)>& start,
                                   const std::function<void(ParameterLists&)>& parameter,
                                   const std::function<void(const std::string&, const ParameterLists&)>& finish) {
    std::string name;
    ParameterLists lists;
    bool open = false;
    while (q.Next()) {
        const std::string n = q.Str(0);
        if (!Selected(kind, n)) continue;
        if (!open || n != name) {
            if (open) finish(name, lists);
            open = true;
            name = n;
            lists = ParameterLists();
            start(name);
        }
        // The left join gives a routine without parameters one row with a null parameter number;
        // it still gets start and finish, with empty lists.
        if (!q.IsNull(13)) parameter(lists);
    }
    if (open) finish(name, lists);
}

// Each parameter goes into two lists at once, one for the real head and one for the stub's, since
// its type text may differ between them. The separator is written before every entry but the
// first, so a list never ends in a comma.
void TpFIBExtract::AddParameter(Query& q, ParameterLists& p, bool output) {
    for (const bool stub : {false, true}) {
        std::string& list = output ? (stub ? p.stubOutputs : p.outputs) : (stub ? p.stubInputs : p.inputs);
        if (!list.empty()) list += std::string(",") + kCRLF;
        list += ProcedureParameter(q, stub);
    }
}

// Builds all that follows the parameter's name, in the order Firebird's grammar wants: type,
// character set, NOT NULL, collation, default. The type is a TYPE OF reference, a domain name or a
// type spelled out.
std::string TpFIBExtract::ParameterType(Query& q, bool stub) {
    const std::string domain = q.Str(4);
    const int mechanism = static_cast<int>(q.Int(17));
    const int type = static_cast<int>(q.Int(5));
    const bool ofColumn = mechanism == 1 && !q.IsNull(21);
    // True when the type has to be spelled out. With the 0x10 capability a parameter over domain
    // D_MONEY keeps the domain's name, while one over RDB$12, a domain the server made itself, is
    // spelled out; without the capability both are. Mechanism 1 never counts as explicit, even
    // where a stub spells its type out below.
    const bool explicitType = mechanism != 1 && !((caps_ & 0x10) && domain.rfind("RDB$", 0) != 0);
    std::string text;
    bool typeWritten = false;
    if (mechanism == 1 && !(ofColumn && stub)) {
        text = ofColumn ? "TYPE OF COLUMN " + Quote(q.Str(20)) + "." + Quote(q.Str(21)) : "TYPE OF " + Quote(domain);
    } else if (!explicitType && !ofColumn) {
        text = Quote(domain);
    } else {
        // A stub comes before the tables: a TYPE OF COLUMN parameter takes the column's own type.
        typeWritten = true;
        text = TypeText(type, static_cast<int>(q.Int(8)), static_cast<int>(q.Int(6)), static_cast<int>(q.Int(7)),
                        static_cast<int>(q.Int(9)), static_cast<int>(q.Int(14)), static_cast<int>(q.Int(16, -1)));
        const std::string cs = q.Str(11);
        if (!q.IsNull(11) && (cs != charset_ || Has(eopAlwaysIncludeCharacterSet))) text += " CHARACTER SET " + cs;
    }
    if (q.Int(19) == 1) text += " NOT NULL";
    if ((caps_ & 0x10) && (type == 14 || type == 37)) {
        std::string co = q.Str(22);
        // A domain's own collation comes with the domain.
        if (co.empty() && typeWritten) co = q.Str(12);
        if (!co.empty() && co != collation_) text += " COLLATE " + co;
    }
    // Only inputs take a default. With the 0x10 capability column 15 is the parameter's own
    // default, and the field's default in column 18 stands in only for a spelled-out type; a named
    // domain brings its own.
    if (q.Int(3) == 0) {
        std::string def = q.Str(15);
        if (def.empty() && explicitType) def = q.Str(18);
        def = EndLine(std::move(def));
        if (!def.empty()) {
            // The source may already hold its introducer: "= 5" and "DEFAULT 5" are kept as they
            // are, and a bare "5" becomes "= 5".
            if (def[0] == '=' || UpperCase(def.substr(0, 7)) == "DEFAULT") text += " " + def;
            else text += " = " + def;
        }
    }
    return text;
}

// Reads every listed procedure into procSources_ and then writes what the current mode asks for.
// ExtractProcedureBodies takes its heads and bodies from that map, so this must run first, even in
// a mode that writes no procedure here. The held names count only in recreate mode.
void TpFIBExtract::ExtractProcedureStubs(const std::set<std::string>& held) {
    auto& procs = lists_[ekProcedure];
    const bool dontSetTerm = Has(eopDontUseSetTerm);
    const bool anyOff = Has(eopSingleObject) || Has(eopBodyOnly) || AlterProceduresOnly || dontSetTerm;
    // In the recreate script every body held for later leaves nothing to write here.
    const bool allHeld = recreateMode_ && std::all_of(procs.begin(), procs.end(), [&](const std::string& p) {
                             return held.count(p) > 0;
                         });
    // One object's stub ends in the terminator like any other.
    const bool singleStub = Has(eopSingleObject) && !Has(eopBodyOnly) && !Has(eopCreateProcsOnly) &&
                            !AlterProceduresOnly && !dontSetTerm && !recreateMode_;
    // An empty list counts as all held, so in recreate mode it gets no SET TERM pair either.
    const bool setTerm = (!anyOff || (Has(eopRecreateScript) && !dontSetTerm)) && !allHeld;
    bool stubTerm = false;   // SET TERM written for one object's stub
    if (setTerm) Write(std::string(kCRLF) + kCRLF + "SET TERM ^ ; " + kCRLF + kCRLF);
    if (Has(eopIncludeComments) && !Has(eopBodyOnly) && !AlterProceduresOnly) Write(SectionComment("Stored Procedures"));

    const bool c10 = (caps_ & 0x10) != 0;
    // The callbacks read the columns by position, 0 to 22. Where a capability is missing, a
    // constant or another column fills the place so that later positions do not shift; a new
    // column belongs at the end.
    std::string sql =
        "select pr.rdb$procedure_name,\r\npr.rdb$procedure_source,\r\npp.rdb$parameter_name,\r\npp.rdb$parameter_type,\r\n"
        "fs.rdb$field_name,\r\nfs.rdb$field_type,\r\nfs.rdb$field_length,\r\nfs.rdb$field_scale,\r\n"
        "fs.rdb$field_sub_type,\r\nfs.rdb$segment_length,\r\nfs.rdb$dimensions,\r\ncr.rdb$character_set_name,\r\n"
        "co.rdb$collation_name,\r\npp.rdb$parameter_number,\r\nfs.rdb$character_length,\r\n";
    sql += c10 ? "pp.rdb$default_source,\r\n" : "fs.rdb$default_source,\r\n";
    sql += (caps_ & 0x100) ? "FS.RDB$FIELD_PRECISION,\r\n" : "cast(-1 as integer),\r\n";
    sql += c10 ? "pp.rdb$parameter_mechanism,\r\n" : "cast(0 as integer),\r\n";
    sql += "fs.rdb$default_source,\r\n";
    sql += c10 ? "pp.rdb$null_flag,\r\n" : "cast(0 as integer),\r\n";
    sql += (caps_ & 0x40) ? "pp.rdb$relation_name,\r\npp.rdb$field_name,\r\nco2.rdb$collation_name\r\n"
                          : "cast(null as varchar(64)),\r\ncast(null as varchar(64)),\r\ncast(null as varchar(64))\r\n";
    // The package test inside the join keeps out the parameters of a packaged procedure of the
    // same name.
    sql += "from rdb$procedures pr\r\n"
           "left join rdb$procedure_parameters pp on pp.rdb$procedure_name = pr.rdb$procedure_name\r\n"
           "and (pp.rdb$package_name is null)\r\n"
           "left join rdb$fields fs on fs.rdb$field_name = pp.rdb$field_source\r\n"
           "left join rdb$character_sets cr on fs.rdb$character_set_id = cr.rdb$character_set_id\r\n"
           "left join rdb$collations co on ((fs.rdb$collation_id = co.rdb$collation_id) and "
           "(fs.rdb$character_set_id = co.rdb$character_set_id))\r\n";
    if (c10)
        sql += "left join rdb$collations co2 on ((pp.rdb$collation_id = co2.rdb$collation_id) and "
               "(fs.rdb$character_set_id = co2.rdb$character_set_id))\r\n";
    sql += "where (pr.rdb$package_name is null)\r\n";
    // From 50 names on the query reads all procedures, and the Selected test in ReadRoutineRows
    // does the narrowing.
    if (procs.size() < 50) sql += "and " + InFilter(procs, "pr.rdb$procedure_name") + "\r\n";
    // Sorting by name keeps a procedure's rows together for ReadRoutineRows, and parameter number
    // gives the declared order within inputs and outputs.
    sql += "order by pr.rdb$procedure_name, pp.rdb$parameter_type, pp.rdb$parameter_number";

    procSources_.clear();
    {
        Query q(*this, sql);
        ObjectSource src;
        auto start = [&](const std::string& name) {
            src = ObjectSource();
            Fire(OnAfterExtractMetaObject, ekProcedure, name);
            std::string source = q.Raw(1);
            TrimLeadingEmptyLines(source);
            src.body = Expand(source);
        };
        auto parameter = [&](ParameterLists& p) { AddParameter(q, p, q.Int(3) == 1); };
        auto finish = [&](const std::string& name, const ParameterLists& p) {
            // The head carries no CREATE or ALTER, so each writer can put its own verb before it.
            // An empty list leaves out its whole clause: with no parameters at all, only the name
            // and AS remain.
            auto head = [&](const std::string& in, const std::string& out) {
                std::string h = "PROCEDURE " + Quote(name);
                if (!in.empty()) h += std::string(" (") + kCRLF + in + ")";
                if (!out.empty()) h += std::string(kCRLF) + "RETURNS (" + kCRLF + out + ")";
                return h + kCRLF + "AS" + kCRLF;
            };
            if (!Has(eopBodyOnly)) {
                src.head = head(p.inputs, p.outputs);
                src.stubHead = head(p.stubInputs, p.stubOutputs);
                src.hasReturns = !p.outputs.empty();
            }
            src.found = true;
            procSources_[name] = src;
            Fire(OnBeforeExtractMetaObject, ekProcedure, name);
        };
        ReadRoutineRows(q, ekProcedure, start, parameter, finish);
    }
    CommitRead();

    const std::string suffix = Terminator() + kCRLF + kCRLF + kCRLF;
    const std::string prefix =
        std::string(Has(eopRecreateScript) ? "ALTER " : "CREATE ") + (UseCreateOrAlter ? "OR ALTER " : "");
    // Writing follows the list's order, not the query's, and a name that was not read is skipped.
    for (const auto& name : procs) {
        auto it = procSources_.find(name);
        if (it == procSources_.end()) continue;
        const ObjectSource& s = it->second;
        if (Has(eopCreateProcsOnly)) {
            Write(EndLine(prefix + s.head + s.body) + suffix);
        } else if (AlterProceduresOnly) {
            // Nothing is written, but the sources stay in procSources_ for ExtractProcedureBodies;
            // RewriteRoutinesTypedOver relies on this.
            continue;
        } else if (recreateMode_) {
            if (!held.count(name)) Write(SwitchedOffProcedure(s) + suffix + kCRLF + kCRLF + kCRLF);
        } else {
            // Written before the first stub only, and not at all when no procedure was found; the
            // closing SET TERM below goes by the same flag.
            if (singleStub && !stubTerm) Write(std::string("SET TERM ^ ;") + kCRLF + kCRLF);
            stubTerm = singleStub;
            // A procedure with outputs gets SUSPEND because Firebird lets a view select only from
            // a procedure that contains one; the others just EXIT.
            Write(prefix + s.stubHead + "BEGIN" + kCRLF + (s.hasReturns ? "  SUSPEND;" : "  EXIT;") + kCRLF +
                  (Has(eopDontUseSetTerm) ? "END;" : "END^") + kCRLF + kCRLF + kCRLF);
        }
    }
    if (setTerm || stubTerm) Write(std::string(kCRLF) + "SET TERM ; ^" + kCRLF + kCRLF);
}

// Keeps the real body's text but hands it to the formatter to be disabled. The formatter is asked
// for only here, so a script whose procedures are all held runs without it.
std::string TpFIBExtract::SwitchedOffProcedure(const ObjectSource& s) const {
    if (!BodySwitch) throw EExtractError("The view recreate script needs the code formatter.");
    // The stub's head: a TYPE OF COLUMN of a view to be dropped would keep the view in use.
    return EndLine(BodySwitch->DisableModuleBody(std::string("ALTER ") + (UseCreateOrAlter ? "OR ALTER " : "") +
                                                 s.stubHead + s.body));
}

// ALTER suffices because the stub already made the procedure; the real head replaces the stub's
// parameter types along with the body.
std::string TpFIBExtract::ProcedureBodyStatement(const ObjectSource& s) const {
    return EndLine(Trim((UseCreateOrAlter ? "CREATE OR ALTER " : "ALTER ") + s.head + s.body)) + Terminator() + kCRLF +
           kCRLF + kCRLF;
}

// Without names it writes the whole list, ordered by dependencies, and then empties procSources_.
// With names it writes just those, in the caller's order, and leaves the other sources for a later
// call.
void TpFIBExtract::ExtractProcedureBodies(const std::vector<std::string>* names) {
    std::vector<std::string> procs = names ? *names : lists_[ekProcedure];
    // The list also names packages: nothing to write without a procedure found.
    if (Has(eopCreateProcsOnly) || procs.empty() || procSources_.empty()) return;
    if (!names) {
        // A procedure typed by a view column over another's output after that one's real head.
        std::vector<std::pair<std::string, std::string>> pairs;
        // Each pair is (typed, first), and first has to be written earlier. Pairs with a function
        // or package on either side are left out, as only procedures are ordered here.
        for (const auto& [typed, first] : typedThrough_)
            if (typed.first == rkProcedure && first.first == rkProcedure) pairs.emplace_back(typed.second, first.second);
        OrderByDependencies(procs, pairs);
    }
    if (Has(eopIncludeComments) && !Has(eopBodyOnly)) Write(SectionComment("Stored Procedures"));
    if (!Has(eopDontUseSetTerm)) Write(std::string(kCRLF) + "SET TERM ^ ;" + kCRLF + kCRLF);
    for (const auto& name : procs) {
        auto it = procSources_.find(name);
        if (it == procSources_.end()) continue;
        const ObjectSource& s = it->second;
        if (FilePerObject) {
            // The file holds the complete procedure and no stub, so the verb is CREATE here, not
            // ALTER.
            WriteObjectFile(Trim((UseCreateOrAlter ? "CREATE OR ALTER " : "CREATE ") + s.head + s.body), name, false, "sp");
        } else {
            if (const auto note = lateBodyNotes_.find(name); note != lateBodyNotes_.end())
                Write(NoteComment(Quote(name) + ": views over views read it, and Firebird 3 refuses to alter it while "
                                  "they stand; its body cannot come before them, for " + note->second + "."));
            for (const auto& again : ViewsAgain(RoutineRef(rkProcedure, name)))
                Write(EndLine(again) + Terminator() + kCRLF + kCRLF + kCRLF);
            Write(ProcedureBodyStatement(s));
        }
        // Erasing keeps a repeated name or a later call from writing the body twice. It must stay
        // last in the loop, because s refers into this entry.
        procSources_.erase(it);
    }
    if (!names) procSources_.clear();
    if (!Has(eopDontUseSetTerm)) Write(std::string(kCRLF) + "SET TERM ; ^" + kCRLF);
}

}  // namespace tarnwick
