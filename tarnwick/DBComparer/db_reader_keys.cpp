// Indices, constraints, roles and grants.
#include <map>

#include "fbapi/statement.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/db_rows.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using namespace rows;

namespace {

// A name the server gave (INTEG_n) leaves the constraint unnamed.
void SetConstraintName(TCtrData& c, const std::string& name) {
    // rfind with position 0 matches at the start only: INTEG_12 goes to AltName, while MY_INTEG_1
    // stays a Name. SetIndexName compares the index name with both fields, so this has to run
    // before it on the same constraint.
    if (name.rfind("INTEG_", 0) == 0) {
        c.AltName = name;
        c.Name.clear();
    } else {
        c.Name = name;
    }
}

// An index the server named for its constraint (RDB$PRIMARY1, RDB$FOREIGN2 ...) is not a USING INDEX.
void SetIndexName(TCtrData& c, const std::string& index, std::int64_t indexType) {
    // The server's own index for the key is not stated, unless it is descending (the key then says so).
    if (index.rfind("RDB$", 0) == 0 || ((index == c.Name || index == c.AltName) && indexType != 1)) return;
    // Getting here means the index name tells something the constraint does not. A key PK_A on an
    // ascending index PK_A has returned above; with a descending index PK_A it gets IndexName PK_A
    // and DescIndex true.
    c.IndexName = index;
    c.DescIndex = indexType == 1;
}

// The match is exact, so the text must arrive trimmed. Any other text, RESTRICT or an empty column
// included, gives 0, and later code cannot tell those cases apart.
int RuleOf(const std::string& rule) {
    if (rule == "CASCADE") return 2;
    if (rule == "SET DEFAULT") return 3;
    if (rule == "SET NULL") return 4;
    if (rule == "NO ACTION") return 5;
    return 0;
}

}  // namespace

// Returns the index's column names in key order. The statement is prepared on the first call and
// kept in segments_, so later calls only bind a new name and run it again. The callers collect
// their own rows first and ask for columns afterwards, outside the fetch loop of their query. An
// index without segments gives an empty list.
std::vector<std::string> TIBDBExtract::IndexColumns(const std::string& index) {
    if (!segments_)
        segments_ = Conn().Prepare("select trim(rdb$field_name) NAME from rdb$index_segments "
                                   "where rdb$index_name = ? order by rdb$field_position");
    std::vector<std::string> cols;
    segments_->setText(0, index);
    segments_->execute(Conn().ReadTransaction());
    while (segments_->fetch()) cols.push_back(Text(*segments_, "NAME"));
    return cols;
}

// Reads the user's own indices. Those that back a constraint are excluded by the query, since they
// are reported through the constraint's IndexName instead.
void TIBDBExtract::ExtractIndices() {
    std::vector<std::unique_ptr<TIdxData>> read;
    Conn().Query(
        "select trim(i.rdb$index_name) NAME, trim(i.rdb$relation_name) REL, i.rdb$unique_flag UNIQ, "
        "i.rdb$index_type ITYPE, i.rdb$index_inactive INACTIVE, i.rdb$expression_source EXPR, "
        "i.rdb$description DESCR from rdb$indices i where not exists (select 1 from rdb$relation_constraints rc "
        "where rc.rdb$index_name = i.rdb$index_name) and i.rdb$index_name not starting with 'RDB$' "
        "and coalesce(i.rdb$system_flag, 0) = 0 order by i.rdb$index_name",
        {}, [&](const fbapi::Statement& st) {
            auto idx = std::make_unique<TIdxData>(&Objs());
            idx->Name = Text(st, "NAME");
            idx->TableName = Text(st, "REL");
            // Int gives 0 for NULL, so an index whose flags were never set reads as not unique,
            // ascending and active.
            idx->Unique = Int(st, "UNIQ") == 1;
            idx->Descending = Int(st, "ITYPE") == 1;
            idx->Active = Int(st, "INACTIVE") == 0;
            idx->ExpressionSource = Body(st, "EXPR");
            idx->Description = Text(st, "DESCR");
            read.push_back(std::move(idx));
        });
    for (auto& idx : read) {
        // An expression index has no column segments, so the lookup is skipped and Columns stays
        // empty.
        if (idx->ExpressionSource.empty()) idx->Columns = IndexColumns(idx->Name);
        // The name is used before the move below, which leaves idx null.
        ObjectRead(idx->Name);
        Objs().Indices.Add(std::move(idx));
    }
}

// The type is both the query's parameter and the choice of kind: it must be spelled as the system
// table stores it, and whatever is not PRIMARY KEY is read as a unique key.
void TIBDBExtract::ExtractKeyConstraints(const char* type) {
    const bool primary = std::string(type) == "PRIMARY KEY";
    std::vector<std::unique_ptr<TCtrData>> read;
    // Runs parallel to read, entry for entry. The index name is kept here because SetIndexName may
    // leave it out of the constraint, yet the columns can be found only through it.
    std::vector<std::string> indices;
    Conn().Query(
        "select trim(c.rdb$constraint_name) NAME, trim(c.rdb$relation_name) REL, trim(c.rdb$index_name) IDX, "
        "i.rdb$index_type ITYPE from rdb$relation_constraints c left join rdb$indices i "
        "on i.rdb$index_name = c.rdb$index_name join rdb$relations r on r.rdb$relation_name = c.rdb$relation_name "
        "where c.rdb$constraint_type = ? and coalesce(r.rdb$system_flag, 0) = 0 "
        "order by c.rdb$relation_name, c.rdb$constraint_name",
        {type}, [&](const fbapi::Statement& st) {
            auto c = std::make_unique<TCtrData>(&Objs());
            c->SetKind(primary ? TCtrData::PrimaryKey : TCtrData::Unique);
            SetConstraintName(*c, Text(st, "NAME"));
            c->TableName = Text(st, "REL");
            // The left join keeps a key whose index row is missing; its ITYPE is then NULL and
            // counts as 0, not descending.
            SetIndexName(*c, Text(st, "IDX"), Int(st, "ITYPE"));
            indices.push_back(Text(st, "IDX"));
            read.push_back(std::move(c));
        });
    for (std::size_t i = 0; i < read.size(); ++i) {
        // Columns are filled before GetDDL builds the log line and before the move, after which
        // read[i] is null.
        read[i]->Columns = IndexColumns(indices[i]);
        // A primary key's line is marked like an object's, a unique key's is not.
        if (ShowFullLog) Log((primary ? "---" : "") + read[i]->GetDDL());
        Objs().Constraints.Add(std::move(read[i]));
    }
}

// Follows two indices for each key: the constraint's own, and the one named in its
// rdb$foreign_key, which belongs to the referenced key and so gives the referenced table. The
// joins are inner, so a key lacking either index row is not read.
void TIBDBExtract::ExtractForeignKeys() {
    std::vector<std::unique_ptr<TCtrData>> read;
    std::vector<std::pair<std::string, std::string>> indices;  // own, referenced
    Conn().Query(
        "select trim(c.rdb$constraint_name) NAME, trim(c.rdb$relation_name) REL, trim(c.rdb$index_name) IDX, "
        "trim(r.rdb$update_rule) UPD, trim(r.rdb$delete_rule) DEL, trim(i2.rdb$relation_name) PKREL, "
        "trim(i2.rdb$index_name) PKIDX, i1.rdb$index_type ITYPE "
        "from rdb$relation_constraints c join rdb$ref_constraints r on r.rdb$constraint_name = c.rdb$constraint_name "
        "join rdb$indices i1 on i1.rdb$index_name = c.rdb$index_name "
        "join rdb$indices i2 on i2.rdb$index_name = i1.rdb$foreign_key "
        "where c.rdb$constraint_type = 'FOREIGN KEY' order by c.rdb$relation_name, c.rdb$constraint_name",
        {}, [&](const fbapi::Statement& st) {
            auto c = std::make_unique<TCtrData>(&Objs());
            c->SetKind(TCtrData::ForeignKey);
            SetConstraintName(*c, Text(st, "NAME"));
            c->TableName = Text(st, "REL");
            c->RefTable = Text(st, "PKREL");
            c->UpdateRule = RuleOf(Text(st, "UPD"));
            c->DeleteRule = RuleOf(Text(st, "DEL"));
            SetIndexName(*c, Text(st, "IDX"), Int(st, "ITYPE"));
            // For ORDERS(CUST_ID) referencing CUSTOMER(ID), the first name leads to CUST_ID and
            // the second to ID, while PKREL has already given CUSTOMER.
            indices.emplace_back(Text(st, "IDX"), Text(st, "PKIDX"));
            read.push_back(std::move(c));
        });
    for (std::size_t i = 0; i < read.size(); ++i) {
        // Both lists come back in segment order, so the column at a position in Columns refers to
        // the one at the same position in RefColumns.
        read[i]->Columns = IndexColumns(indices[i].first);
        read[i]->RefColumns = IndexColumns(indices[i].second);
        if (ShowFullLog) Log("---" + read[i]->GetDDL());
        Objs().Constraints.Add(std::move(read[i]));
    }
}

void TIBDBExtract::ExtractChecks() {
    // One of a check's two triggers carries its text; the first by name is taken.
    Conn().Query(
        "select trim(c.rdb$constraint_name) NAME, trim(c.rdb$relation_name) REL, "
        "(select first 1 t.rdb$trigger_source from rdb$check_constraints cc join rdb$triggers t "
        "on t.rdb$trigger_name = cc.rdb$trigger_name where cc.rdb$constraint_name = c.rdb$constraint_name "
        "order by t.rdb$trigger_name) SRC "
        "from rdb$relation_constraints c where c.rdb$constraint_type = 'CHECK' "
        "order by c.rdb$relation_name, c.rdb$constraint_name",
        {}, [&](const fbapi::Statement& st) {
            // A check needs no index lookup, so it is completed and added within the row callback.
            // If no trigger is found, SRC is NULL and src is empty.
            auto c = std::make_unique<TCtrData>(&Objs());
            c->SetKind(TCtrData::Check);
            c->TableName = Text(st, "REL");
            std::string src = Body(st, "SRC");
            c->SourceAsWritten = StoredClause(src, "CHECK");
            c->Source = CheckCondition(src);
            // The name has to be set before GetDDL is called for the log.
            SetConstraintName(*c, Text(st, "NAME"));
            if (ShowFullLog) Log(c->GetDDL());
            Objs().Constraints.Add(std::move(c));
        });
}

void TIBDBExtract::ExtractRoles() {
    // Columns are named only when the server has them, as a query naming an unknown column would
    // fail to prepare. Without the system flag there is no filter, and the server's own roles are
    // read too.
    std::string sql = "select trim(rdb$role_name) NAME, trim(rdb$owner_name) OWNER";
    if (caps_.HasRoleDescription) sql += ", rdb$description DESCR";
    sql += " from rdb$roles";
    if (caps_.HasRoleSystemFlag) sql += " where coalesce(rdb$system_flag, 0) = 0";
    sql += " order by rdb$role_name";
    Conn().Query(sql, {}, [&](const fbapi::Statement& st) {
        auto r = std::make_unique<TRolData>(&Objs());
        r->Name = Text(st, "NAME");
        r->Owner = Text(st, "OWNER");
        // When DESCR was not selected, Text finds no such column and returns an empty string, so
        // no second test of caps_ is needed.
        r->Description = Text(st, "DESCR");
        if (ShowFullLog) Log("--- " + r->Name);
        Objs().Roles.Add(std::move(r));
    });
}

// Turns privilege rows, one per letter and column, into grants that gather several of them. In
// notOwner the coalesce falls back to the grantee itself, so an object type outside the case, or
// an unknown owner, compares equal and lets no extra row in.
void TIBDBExtract::ExtractGrants() {
    // A user's own rights on a generator, exception, function or package it owns are what making it
    // gave: left out. Such a right granted to a user that does not own the object, and a DDL privilege
    // (object types 21-32) a user granted itself, are grants of their own.
    const std::string notOwner =
        caps_.HasPackages
            ? " or prv.rdb$user <> coalesce(case prv.rdb$object_type "
              "when 7 then (select rdb$owner_name from rdb$exceptions where rdb$exception_name = prv.rdb$relation_name) "
              "when 14 then (select rdb$owner_name from rdb$generators where rdb$generator_name = prv.rdb$relation_name) "
              "when 15 then (select first 1 rdb$owner_name from rdb$functions "
              "where rdb$function_name = prv.rdb$relation_name and rdb$package_name is null) "
              "when 18 then (select rdb$owner_name from rdb$packages where rdb$package_name = prv.rdb$relation_name) "
              "end, prv.rdb$user)"
            : "";
    // Shared by the branches of the union, which must have matching columns. The ORDER BY names
    // columns by position, so a change in this list means renumbering it.
    const std::string s = "select trim(prv.rdb$user) U, trim(prv.rdb$privilege) P, prv.rdb$grant_option G, "
                          "trim(prv.rdb$relation_name) O, trim(prv.rdb$field_name) F, prv.rdb$user_type UT, "
                          "prv.rdb$object_type OT, trim(prv.rdb$grantor) GR ";
    // The branches read role memberships, table and view privileges, EXECUTE on procedures by
    // non-owners, and the remaining object types. Sorting by object type, grantee, object,
    // grantor, column and privilege brings related rows together, which the merging below relies
    // on: it looks only at the latest grant.
    const std::string sql =
        s + "from rdb$user_privileges prv where prv.rdb$object_type = 13 and prv.rdb$privilege = 'M' union " + s +
        "from rdb$user_privileges prv join rdb$relations rel on prv.rdb$relation_name = rel.rdb$relation_name "
        "where prv.rdb$privilege <> 'M' and rel.rdb$security_class starting with 'SQL$' "
        "and coalesce(rel.rdb$system_flag, 0) = 0 union " + s +
        "from rdb$user_privileges prv join rdb$procedures prc on prv.rdb$relation_name = prc.rdb$procedure_name "
        "where prv.rdb$object_type = 5 and prv.rdb$privilege = 'X' and prc.rdb$owner_name <> prv.rdb$user "
        "and prc.rdb$package_name is null union " + s +
        "from rdb$user_privileges prv where prv.rdb$object_type not in (0, 1, 2, 5, 13) "
        "and prv.rdb$grantor is not null "
        "and (prv.rdb$grantor <> prv.rdb$user or prv.rdb$object_type between 21 and 32" + notOwner + ") "
        "order by 7, 1, 4, 8, 5, 2";
    // The database's owner: a grant by it is what a grant naming no grantor stands for.
    Conn().Query("select trim(rdb$owner_name) U from rdb$relations where rdb$relation_name = 'RDB$DATABASE'", {},
                 [&](const fbapi::Statement& st) { Objs().DatabaseOwner = Text(st, "U"); });
    // The privileges a table's or view's owner gets with it, told apart for a comparison with a script.
    std::map<std::string, std::string> owners;
    // Loaded before the main query because its callback looks owners up by relation name.
    Conn().Query("select trim(rdb$relation_name) O, trim(rdb$owner_name) U from rdb$relations "
                 "where coalesce(rdb$system_flag, 0) = 0", {},
                 [&](const fbapi::Statement& st) { owners[Text(st, "O")] = Text(st, "U"); });
    // The grant still being gathered; null before the first accepted row.
    std::unique_ptr<TGntData> cur;
    auto flush = [&] {
        // The reset after this leaves cur null whether the grant was handed over or dropped for
        // want of a grantee.
        if (cur && !cur->Grantee.empty()) Objs().AddGrant(std::move(cur));
        cur.reset();
    };
    Conn().Query(sql, {}, [&](const fbapi::Statement& st) {
        const std::string u = Text(st, "U"), o = Text(st, "O"), f = Text(st, "F"), p = Text(st, "P"),
                          grantor = Text(st, "GR");
        const int ut = static_cast<int>(Int(st, "UT")), objType = static_cast<int>(Int(st, "OT"));
        // Any nonzero value counts as a grant option, not just 1.
        const bool g = Int(st, "G") != 0;
        static const std::string kLetters = "SIUDXRMG";
        // CREATE, ALTER ANY and DROP ANY of a kind of object: one grant each, as a script states them.
        const bool ddl = !DdlKindWords(o).empty() && (p == "C" || p == "L" || p == "O");
        if (!ddl && (!KnownGrantKind(objType) || objType == gk::User || !KnownGrantKind(ut) || p.empty() ||
                     kLetters.find(p[0]) == std::string::npos)) {
            // The open grant is left as it is, so accepted rows before and after a skipped one can
            // still be merged.
            NotCompared("grant of " + p + " on " + o + " to " + u);
            return;
        }
        // Stays 0 for M: a role membership is recorded by its grantee and object, without
        // privilege bits.
        int bit = 0;
        switch (p[0]) {
            case 'S': bit = priv::Select; break;
            case 'I': bit = priv::Insert; break;
            case 'U': bit = priv::Update; break;
            case 'D': bit = priv::Delete; break;
            case 'X': bit = priv::Execute; break;
            case 'R': bit = priv::References; break;
            case 'G': bit = priv::Usage; break;
            case 'C': bit = ddl ? priv::DdlCreate : 0; break;
            case 'L': bit = ddl ? priv::DdlAlter : 0; break;
            case 'O': bit = ddl ? priv::DdlDrop : 0; break;
            default: break;
        }
        // Grantor is part of the match because OwnerGrant is worked out from a grant's first row
        // only; merging a row from another grantor would give it the wrong mark.
        if (cur && !ddl && cur->Grantee == u && cur->GrantObject == o && cur->GrantOption == g &&
            cur->Grantor == grantor) {
            if (f.empty() && cur->Columns.empty()) {
                cur->Privileges |= bit;
                return;
            }
            if (!f.empty() && cur->Privileges == bit) {
                // UPDATE rows for columns A and B give one grant listing both; a column already
                // listed is not repeated.
                if (std::find(cur->Columns.begin(), cur->Columns.end(), f) == cur->Columns.end())
                    cur->Columns.push_back(f);
                return;
            }
        }
        flush();
        cur = std::make_unique<TGntData>(&Objs());
        cur->Grantee = u;
        cur->Grantor = grantor;
        cur->GrantObject = o;
        cur->GrantOption = g;
        cur->Privileges = bit;
        if (!f.empty()) cur->Columns.push_back(f);
        cur->GranteeKind = ut;
        // Privilege rows carry type 0 for tables and views alike. A name found among the views
        // gets kind 1, so the views must have been read before this runs.
        cur->GrantObjectKind = objType == 0 && Objs().FindView(o) ? 1 : objType;
        // Grantee type 13 gives category 11, type 8 gives 12 and the rest give 13; that last 13 is
        // a category, not a grantee type.
        cur->Category = ut == 13 ? 11 : ut == 8 ? 12 : 13;
        if (objType == 0 && ut == 8) {
            const auto owner = owners.find(o);
            // Granted by the owner to itself: what CREATE gave it (a grant by another stays one).
            cur->OwnerGrant = owner != owners.end() && owner->second == u && (grantor.empty() || grantor == u);
        }
    });
    // No later row closes the last grant, so it is added here, before Rekey goes over the full
    // list.
    flush();
    Objs().Grants.Rekey();
}

}  // namespace tarnwick::dbc
