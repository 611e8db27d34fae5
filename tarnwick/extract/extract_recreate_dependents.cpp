// The view recreate script's dependents beyond procedures, table triggers and checks: Firebird 3's
// PSQL functions (made to return NULL, with the column types in place of TYPE OF COLUMN), package
// bodies, expression indices and domain checks (dropped and made again), computed columns of
// tables (computing NULL meanwhile) and DDL triggers (their bodies switched off). A view that any
// of them reads could not be dropped while they stand.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>

namespace tarnwick {

namespace {
constexpr const char* kCRLF = "\r\n";
}  // namespace

void TpFIBExtract::WritePsqlTexts(const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    const bool setTerm = !Has(eopDontUseSetTerm);
    std::string out = setTerm ? std::string(kCRLF) + "SET TERM ^ ;" + kCRLF + kCRLF : std::string();
    for (const auto& t : texts) out += EndLine(t) + Terminator() + kCRLF + kCRLF;
    if (setTerm) out += std::string("SET TERM ; ^") + kCRLF + kCRLF;
    Write(out);
}

void TpFIBExtract::ReadRecreateDependents(RecreateDependents& d) {
    const auto& views = lists_[ekView];
    if (!systemTablesReadOnly_) return;
    {
        Query q(*this, "SELECT D.RDB$DEPENDENT_NAME, D.RDB$DEPENDENT_TYPE, D.RDB$DEPENDED_ON_NAME\r\n"
                       "FROM RDB$DEPENDENCIES D\r\n"
                       "WHERE (D.RDB$DEPENDED_ON_TYPE IN (1, 0)) AND (D.RDB$DEPENDENT_TYPE IN (15, 19, 6, 4))");
        std::vector<std::string> indices, domains;
        while (q.Next()) {
            if (IndexOfExact(views, q.Str(2)) < 0) continue;
            const std::int64_t type = q.Int(1);
            AddOnce(type == 15 ? d.functions : type == 19 ? d.packages : type == 6 ? indices : domains, q.Str(0));
        }
        for (const auto& name : indices) ReadDependentIndex(name, d);
        for (const auto& name : domains) {
            Query v(*this, "SELECT RDB$VALIDATION_SOURCE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = " + Literal(name));
            if (!v.Next() || v.IsNull(0)) continue;
            d.dropsBefore.push_back("ALTER DOMAIN " + Quote(name) + " DROP CONSTRAINT;");
            d.addsAfter.push_back("ALTER DOMAIN " + Quote(name) + " ADD " + EndLine(Trim(v.Raw(0))) + ";");
        }
    }
    Query q(*this,
            "SELECT F.RDB$RELATION_NAME, F.RDB$FIELD_NAME, FS.RDB$COMPUTED_SOURCE, FS.RDB$FIELD_TYPE,\r\n"
            "FS.RDB$FIELD_SUB_TYPE, FS.RDB$FIELD_LENGTH, FS.RDB$FIELD_SCALE, FS.RDB$SEGMENT_LENGTH,\r\n"
            "FS.RDB$CHARACTER_LENGTH, FS.RDB$FIELD_PRECISION, CS.RDB$CHARACTER_SET_NAME, D.RDB$DEPENDED_ON_NAME\r\n"
            "FROM RDB$DEPENDENCIES D\r\n"
            "JOIN RDB$RELATION_FIELDS F ON F.RDB$FIELD_SOURCE = D.RDB$DEPENDENT_NAME\r\n"
            "JOIN RDB$RELATIONS R ON (R.RDB$RELATION_NAME = F.RDB$RELATION_NAME) AND (R.RDB$VIEW_BLR IS NULL)\r\n"
            "JOIN RDB$FIELDS FS ON FS.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE\r\n"
            "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = FS.RDB$CHARACTER_SET_ID\r\n"
            "WHERE (D.RDB$DEPENDENT_TYPE = 3) AND (D.RDB$DEPENDED_ON_TYPE IN (1, 0))\r\n"
            "ORDER BY F.RDB$RELATION_NAME, F.RDB$FIELD_POSITION");
    std::vector<std::string> seen;
    while (q.Next()) {
        if (IndexOfExact(views, q.Str(11)) < 0) continue;
        const std::string column = q.Str(0) + '.' + q.Str(1);
        if (IndexOfExact(seen, column) >= 0) continue;
        seen.push_back(column);
        std::string type = TypeText(static_cast<int>(q.Int(3)), static_cast<int>(q.Int(4)), static_cast<int>(q.Int(5)),
                                    static_cast<int>(q.Int(6)), static_cast<int>(q.Int(7)), static_cast<int>(q.Int(8)),
                                    static_cast<int>(q.Int(9, -1)));
        const int t = static_cast<int>(q.Int(3));
        if ((t == 14 || t == 37) && !q.IsNull(10) && q.Str(10) != charset_) type += " CHARACTER SET " + q.Str(10);
        // The column stays, and Firebird 3 keeps its collation through ALTER ... TYPE: one taking its
        // collation from a collated expression (S || '-' over S COLLATE UNICODE_CI) keeps it, and the TYPE
        // keeps a declared type, which ALTER ... COMPUTED BY without one would reset to the expression's.
        const std::string head = "ALTER TABLE " + Quote(q.Str(0)) + " ALTER " + Quote(q.Str(1)) + " TYPE " + type;
        d.computedOff.push_back(head + " COMPUTED BY (NULL);");
        d.computedOn.push_back(head + " COMPUTED BY " + EndLine(q.Raw(2)) + ";");
    }
}

void TpFIBExtract::ReadDependentIndex(const std::string& name, RecreateDependents& d) {
    Query q(*this, "SELECT RDB$RELATION_NAME, RDB$UNIQUE_FLAG, RDB$INDEX_TYPE, RDB$EXPRESSION_SOURCE, RDB$INDEX_INACTIVE\r\n"
                   "FROM RDB$INDICES WHERE RDB$INDEX_NAME = " + Literal(name));
    if (!q.Next() || q.IsNull(3)) return;
    std::string text = std::string("CREATE ") + (q.Int(1) == 1 ? "UNIQUE " : "") + (q.Int(2) == 1 ? "DESCENDING " : "") +
                       "INDEX " + Quote(name) + " ON " + Quote(q.Str(0)) + " COMPUTED BY " + EndLine(q.Raw(3)) + ";";
    if (q.Int(4) == 1) text += std::string(kCRLF) + "ALTER INDEX " + Quote(name) + " INACTIVE;";
    d.dropsBefore.push_back("DROP INDEX " + Quote(name) + ";");
    d.addsAfter.push_back(text);
}

void TpFIBExtract::SwitchOffDdlTriggers(bool off) {
    // The table trigger list names the DDL triggers that read the views too; the trigger writer
    // leaves DDL triggers to a pass of their own.
    const auto& triggers = lists_[ekTrigger];
    if (triggers.empty() || !systemTablesReadOnly_) return;
    Query q(*this, "select t.rdb$trigger_name, t.rdb$trigger_source, t.rdb$relation_name, t.rdb$trigger_sequence,\r\n"
                   "t.rdb$trigger_type, t.rdb$trigger_inactive from rdb$triggers t\r\n"
                   "where (bin_and(t.rdb$trigger_type, 24576) = 16384) and " +
                       InFilter(triggers, "t.rdb$trigger_name"));
    while (q.Next()) Write((off ? DisabledTrigger(q) : TriggerText(q, "ALTER TRIGGER ", q.Raw(1), true)) + kCRLF + kCRLF);
}

void TpFIBExtract::AddDdlTriggersOverPackages(const RecreateDependents& d, const std::set<std::string>& held,
                                              std::vector<std::string>& triggers) {
    // A DDL trigger fires on the script's own DROP PACKAGE BODY and fails when what it calls, however
    // deep, reaches such a package ("Cannot execute procedure ... of the unimplemented package"): its
    // body is switched off with the table triggers.
    std::set<std::string> reached;
    for (const auto& p : d.packages) reached.insert("K" + p);
    for (const auto& p : held) reached.insert("K" + p);
    if (reached.empty() || !systemTablesReadOnly_) return;
    std::vector<std::pair<std::string, std::string>> uses;  // (dependent, what it calls)
    {
        Query q(*this, "SELECT D.RDB$DEPENDENT_NAME, D.RDB$DEPENDENT_TYPE, D.RDB$DEPENDED_ON_NAME,\r\n"
                       "D.RDB$DEPENDED_ON_TYPE, D.RDB$PACKAGE_NAME FROM RDB$DEPENDENCIES D\r\n"
                       "WHERE (D.RDB$DEPENDENT_TYPE IN (2, 5, 15, 19)) AND (D.RDB$DEPENDED_ON_TYPE IN (5, 15, 18, 19))");
        const auto key = [](std::int64_t type, const std::string& name) {
            return std::string(type == 2 ? "T" : type == 5 ? "P" : type == 15 ? "F" : "K") + name;
        };
        while (q.Next()) {
            // A packaged routine is its package's body.
            const std::string on = q.IsNull(4) || q.Str(4).empty() ? key(q.Int(3), q.Str(2)) : "K" + q.Str(4);
            uses.emplace_back(key(q.Int(1), q.Str(0)), on);
        }
    }
    for (bool more = true; more;) {
        more = false;
        for (const auto& [user, on] : uses)
            if (reached.count(on) && reached.insert(user).second) more = true;
    }
    Query q(*this, "select rdb$trigger_name from rdb$triggers where (bin_and(rdb$trigger_type, 24576) = 16384) and "
                   "(coalesce(rdb$trigger_inactive, 0) = 0)");
    while (q.Next())
        if (reached.count("T" + q.Str(0))) AddOnce(triggers, q.Str(0));
}

void TpFIBExtract::ReconnectAfterEventTriggers() {
    // A DDL trigger that fires on ALTER TRIGGER ran its old body on the script's own switching off,
    // and the attachment keeps that body, with the views it reads, in use until it ends: the views
    // can be dropped only from a new attachment. (Database triggers and DDL triggers on other events
    // take their new bodies in the same attachment.)
    const auto& triggers = lists_[ekTrigger];
    if (triggers.empty() || !systemTablesReadOnly_) return;
    bool any = false;
    {
        Query q(*this, "select count(*) from rdb$triggers where (bin_and(rdb$trigger_type, 24576) = 16384) and "
                       "(bin_and(rdb$trigger_type, 2048) <> 0) and " + InFilter(triggers, "rdb$trigger_name"));
        any = q.Next() && q.Int(0) > 0;
    }
    CommitRead();
    if (any) Write(std::string("COMMIT WORK;") + kCRLF + kCRLF + "RECONNECT;" + kCRLF + kCRLF);
}

void TpFIBExtract::ReconnectAfterDdlTriggers(const std::vector<std::string>& switchedOff) {
    // Any other DDL trigger may have fired on the switching off (BEFORE ALTER PROCEDURE ...) and run
    // the old bodies of what it calls, which the attachment then keeps, with the views they read,
    // in use: the views are dropped from a new attachment. So may a database trigger: one on connect
    // or on a transaction has run them before the script changed anything.
    if (!systemTablesReadOnly_) return;
    bool any = false;
    {
        Query q(*this, "select rdb$trigger_name, bin_and(rdb$trigger_type, 24576) from rdb$triggers\r\n"
                       "where (bin_and(rdb$trigger_type, 24576) in (8192, 16384)) and "
                       "(coalesce(rdb$trigger_inactive, 0) = 0)");
        while (q.Next() && !any) any = q.Int(1) == 8192 || IndexOfExact(switchedOff, q.Str(0)) < 0;
    }
    CommitRead();
    if (any) Write(std::string("COMMIT WORK;") + kCRLF + kCRLF + "RECONNECT;" + kCRLF + kCRLF);
}

void TpFIBExtract::SwitchOffDependents(RecreateDependents& d, const std::set<std::string>& held) {
    const std::string five = "     ";
    if (!d.functions.empty()) {
        Progress(104, "Deactivating dependent functions (ALTER FUNCTION returning NULL)...");
        lists_[ekUDF] = d.functions;
        ReadFunctions();
        CommitRead();
        std::vector<std::string> texts;
        for (const auto& name : d.functions) {
            const auto it = functionSources_.find(name);
            if (it != functionSources_.end() && it->second.external.empty())
                texts.push_back("ALTER " + it->second.stubHead + "AS" + kCRLF + "BEGIN" + kCRLF + "  RETURN NULL;" +
                                kCRLF + "END");
        }
        WritePsqlTexts(texts);
        Progress(104, five + std::to_string(texts.size()) + " functions deactivated.");
    }
    if (!d.packages.empty()) {
        Progress(104, "Dropping dependent package bodies...");
        const std::vector<std::string> procs = lists_[ekProcedure];
        lists_[ekProcedure] = d.packages;
        ReadPackages();
        CommitRead();
        lists_[ekProcedure] = procs;
        int count = 0;
        std::vector<std::string> headers;
        for (const auto& [name, s] : packageSources_) {
            if (held.count(name)) continue;
            if (!s.body.empty()) {
                Write("DROP PACKAGE BODY " + Quote(name) + ";" + kCRLF + kCRLF);
                ++count;
            }
            // A header naming the views' columns takes their types until the views are back.
            if (!s.stubHead.empty()) headers.push_back(AlteredPackageHeader(name, s.stubHead));
        }
        WritePsqlTexts(headers);
        Progress(104, five + std::to_string(count) + " package bodies dropped.");
    }
    if (!d.dropsBefore.empty()) {
        Progress(104, "Dropping dependent indices and domain checks...");
        for (const auto& s : d.dropsBefore) Write(s + kCRLF + kCRLF);
        Progress(104, five + std::to_string(d.dropsBefore.size()) + " indices and domain checks dropped.");
    }
    if (!d.computedOff.empty()) {
        Progress(104, "Deactivating dependent computed columns (COMPUTED BY (NULL))...");
        for (const auto& s : d.computedOff) Write(s + kCRLF + kCRLF);
        Progress(104, five + std::to_string(d.computedOff.size()) + " computed columns deactivated.");
    }
}

std::vector<std::string> TpFIBExtract::FunctionBodyTexts(const std::vector<std::string>& names) {
    // The functions read (ReadFunctions) given their bodies back; the sources are done with.
    std::vector<std::string> texts;
    for (const auto& name : names) {
        const auto it = functionSources_.find(name);
        if (it != functionSources_.end() && it->second.external.empty())
            texts.push_back(Trim("ALTER " + it->second.head + "AS" + kCRLF + it->second.body));
    }
    functionSources_.clear();
    return texts;
}

void TpFIBExtract::RestoreDependents(RecreateDependents& d) {
    const std::string five = "     ";
    if (!d.addsAfter.empty()) {
        Progress(106, "Restoring dependent indices and domain checks...");
        for (const auto& s : d.addsAfter) Write(s + kCRLF + kCRLF);
        Progress(106, five + std::to_string(d.addsAfter.size()) + " indices and domain checks restored.");
    }
    if (!d.computedOn.empty()) {
        Progress(106, "Restoring dependent computed columns...");
        for (const auto& s : d.computedOn) Write(s + kCRLF + kCRLF);
        Progress(106, five + std::to_string(d.computedOn.size()) + " computed columns restored.");
    }
    if (!functionSources_.empty()) {
        Progress(106, "Restoring dependent functions...");
        const std::vector<std::string> texts = FunctionBodyTexts(d.functions);
        WritePsqlTexts(texts);
        Progress(106, five + std::to_string(texts.size()) + " functions restored.");
    }
    if (!packageSources_.empty()) {
        Progress(106, "Restoring dependent package bodies...");
        std::vector<std::string> texts;
        int bodies = 0;
        for (const auto& [name, s] : packageSources_) {
            if (!s.stubHead.empty()) texts.push_back(AlteredPackageHeader(name, s.head));
            if (s.body.empty()) continue;
            texts.push_back(PackageBodyStatement(name, s));
            ++bodies;
        }
        packageSources_.clear();
        WritePsqlTexts(texts);
        Progress(106, five + std::to_string(bodies) + " package bodies restored.");
    }
}

void TpFIBExtract::RewriteRoutinesTypedOver(const std::vector<std::string>& altered, const RecreateDependents& d) {
    // ALTER PROCEDURE (and a package body made again) makes a procedure's outputs anew: a routine typed
    // by a column of a view over one of them is left on the dropped domain, and is written again.
    std::vector<std::string> procs, functions;
    for (const auto& [typed, first] : ReadTypedThroughViews()) {
        const bool remade = first.first == rkProcedure ? IndexOfExact(altered, first.second) >= 0
                                                       : first.first == rkPackage && IndexOfExact(d.packages, first.second) >= 0;
        if (!remade) continue;
        if (typed.first == rkProcedure) AddOnce(procs, typed.second);
        if (typed.first == rkFunction) AddOnce(functions, typed.second);
    }
    typedViews_.clear();
    viewAgain_.clear();
    CommitRead();
    if (procs.empty() && functions.empty()) return;
    // Firebird keeps a view's columns as the attachment first read them.
    Write(std::string("COMMIT WORK;") + kCRLF + kCRLF + "RECONNECT;" + kCRLF + kCRLF);
    const std::string five = "     ";
    Progress(106, "Restoring routines typed by columns of views over them...");
    if (!procs.empty()) {
        auto& list = lists_[ekProcedure];
        list = procs;
        // Read, not switched off: every one held.
        const std::set<std::string> all(procs.begin(), procs.end());
        const bool recreate = recreateMode_, alterOnly = AlterProceduresOnly;
        recreateMode_ = AlterProceduresOnly = true;
        ExtractProcedureStubs(all);
        recreateMode_ = recreate;
        AlterProceduresOnly = alterOnly;
        ExtractProcedureBodies(&procs);
        procSources_.clear();
        list.clear();
    }
    if (!functions.empty()) {
        const std::vector<std::string> udfs = lists_[ekUDF];
        lists_[ekUDF] = functions;
        ReadFunctions();
        CommitRead();
        lists_[ekUDF] = udfs;
        WritePsqlTexts(FunctionBodyTexts(functions));
    }
    Progress(106, five + std::to_string(procs.size() + functions.size()) + " routines restored.");
}

}  // namespace tarnwick
