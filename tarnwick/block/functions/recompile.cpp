// uvac_RecompileProcedure and uvac_RecompileTrigger: stored procedures and triggers altered from
// their stored sources, one by one, each failure collected in the result text; and
// uvac_IBTriggerTypeToStr. Procedure headers keep their parameters whole (domain, TYPE OF,
// TYPE OF COLUMN, NOT NULL, default, character set, collation) and their descriptions.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::block {

namespace {

using data::BlockConnection;
using data::ConnectionQuery;

constexpr const char* kCrLf = "\r\n";
// For the catalogue queries: rec_version reads the last committed version of a row even while
// another transaction is changing it.
constexpr const char* kReadParams = "read, read_committed, rec_version, nowait";
// For the ALTER and COMMENT statements: with nowait a lock held by another transaction is an error
// at once, which the callers catch, instead of a wait without end.
constexpr const char* kWriteParams = "write, read_committed, rec_version, nowait";

// The connection the call works on; nullptr for a kind that has nothing to recompile.
BlockConnection* RecompileConnection(CallContext& c) {
    data::BlockData& d = data::DataOf(c.block);
    const Value& v = c.arg(0);
    BlockConnection* connection = nullptr;
    // Null and the integer 0 both stand for the block's default connection, which may be missing;
    // any other value has to be the handle of a connection.
    if (v.isNull() || (v.isInteger() && toInt64(v) == 0)) {
        connection = d.FindDefault();
    } else {
        connection = d.Handles().find<BlockConnection>(v);
        if (!connection) throw BlockError(BlockError::Kind::Argument, data::kWrongConnection);
    }
    // The kind is tested before the state, so a connection that is not Firebird gives nullptr even
    // when it is closed, and the callers then return an empty text. A missing default connection
    // falls through to the error below.
    if (connection && !connection->IsFirebird()) return nullptr;
    if (!connection || !connection->Database() || !connection->Database()->Connected())
        throw BlockError(BlockError::Kind::Operation, "There is no connected database to recompile on.");
    return connection;
}

// Columns count from 0 in the order of the select list. A null becomes an empty text here and 0 in
// Int, so a caller that must tell null from empty needs a column of its own for it.
std::string Str(ConnectionQuery& q, int i) {
    const Value v = q.FieldValue(i);
    return v.isNull() ? std::string() : toText(v);
}
int Int(ConnectionQuery& q, int i) {
    const Value v = q.FieldValue(i);
    return v.isNull() ? 0 : toInt32(v);
}

std::string ErrorBlock(const char* what, const std::string& name, const std::string& message) {
    // The two leading line breaks part this block from the one before; for the first block the
    // Trim at the end of the caller removes them.
    return std::string(kCrLf) + kCrLf + std::string(78, '=') + kCrLf + what + name + kCrLf + "Error message: " + kCrLf +
           message;
}

// Whether RDB$FIELDS has RDB$FIELD_PRECISION; probed once per connection.
bool HasPrecision(BlockConnection& connection, ScriptDatabase& db) {
    // PrecisionProbe is 0 before the probe, 1 when the column exists and 2 when it does not.
    if (connection.PrecisionProbe == 0) {
        try {
            ScriptTransaction tr(kReadParams);
            tr.SetDatabase(&db);
            auto q = data::NewFirebirdQuery(connection.Kind(), db, tr);
            q->SetSql("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS\r\n"
                      "WHERE (RDB$RELATION_NAME = 'RDB$FIELDS') and (RDB$FIELD_NAME = 'RDB$FIELD_PRECISION')");
            q->Open();
            // The query can only find the one column, so being at the end right after Open means
            // that it is absent.
            connection.PrecisionProbe = q->Eof() ? 2 : 1;
            q->Close();
            tr.Commit();
        } catch (const std::exception&) {
            return false;  // unprobed: tried again next time
        }
    }
    return connection.PrecisionProbe == 1;
}

struct Parameter {
    std::string name;
    int type = 0;  // 0 input, 1 output
    std::string definition;
    std::string description;
    // Tells an empty description from none: both leave description empty, but only an existing one
    // is written back.
    bool hasDescription = false;
};

bool IsTextType(int fieldType, int subType) {
    // In the Firebird catalogue 14 is CHAR, 37 is VARCHAR and 261 is BLOB, whose sub-type 1 is
    // text. Only these get a CHARACTER SET clause.
    return fieldType == 14 || fieldType == 37 || (fieldType == 261 && subType == 1);
}

std::vector<Parameter> ReadParameters(BlockConnection& connection, ScriptDatabase& db, const std::string& procedure) {
    // Needed before the SQL is built, because naming a column the server lacks would fail the
    // whole query. The precision comes last in the select list, so the indexes 0 to 18 are the
    // same with and without it.
    const bool precision = HasPrecision(connection, db);
    ScriptTransaction tr(kReadParams);
    tr.SetDatabase(&db);
    auto q = data::NewFirebirdQuery(connection.Kind(), db, tr);
    // The left joins keep a parameter that has no character set or collation. A collation set on
    // the parameter itself goes before that of its field. Ordering by type and number gives the
    // inputs, then the outputs, each in declared order, which the caller relies on when it joins
    // them into lists.
    q->SetSql(std::string("select pp.rdb$parameter_name, pp.rdb$parameter_type, pp.rdb$field_source,\r\n"
                          "fs.rdb$field_type, fs.rdb$field_length, fs.rdb$field_scale, fs.rdb$field_sub_type,\r\n"
                          "fs.rdb$segment_length, cr.rdb$character_set_name, co.rdb$collation_name,\r\n"
                          "fs.rdb$character_length, pp.rdb$description, pp.rdb$default_source,\r\n"
                          "pp.rdb$parameter_mechanism, pp.rdb$null_flag, pp.rdb$relation_name, pp.rdb$field_name,\r\n"
                          "pp.rdb$description is not null, fs.rdb$system_flag") +
              (precision ? ", fs.rdb$field_precision" : "") +
              "\r\nfrom rdb$procedure_parameters pp\r\n"
              "left join rdb$fields fs on fs.rdb$field_name = pp.rdb$field_source\r\n"
              "left join rdb$character_sets cr on fs.rdb$character_set_id = cr.rdb$character_set_id\r\n"
              "left join rdb$collations co on ((coalesce(pp.rdb$collation_id, fs.rdb$collation_id) = "
              "co.rdb$collation_id) and\r\n(fs.rdb$character_set_id = co.rdb$character_set_id))\r\n"
              "where pp.rdb$procedure_name = ? and pp.rdb$package_name is null\r\n"
              "order by pp.rdb$parameter_type, pp.rdb$parameter_number");
    q->Prepare();
    q->SetParamValue(0, Value::text(procedure));
    const int dialect = db.ConnectionDialect();
    std::vector<Parameter> params;
    for (q->Open(); !q->Eof(); q->Next()) {
        Parameter p;
        p.name = Trim(Str(*q, 0));
        p.type = Int(*q, 1);
        const std::string source = Trim(Str(*q, 2));
        const int fieldType = Int(*q, 3);
        const int subType = Int(*q, 6);
        const std::string charset = Trim(Str(*q, 8));
        const std::string collation = Trim(Str(*q, 9));
        const std::string relation = Trim(Str(*q, 15));
        const std::string column = Trim(Str(*q, 16));
        // A domain of the user's; the RDB$ ones stand for a parameter's own type.
        const bool domain = source.rfind("RDB$", 0) != 0;
        std::string def;
        // The reference to a table column is tested first, as the most specific form: relation EMP
        // with column SALARY gives TYPE OF COLUMN EMP.SALARY whatever the field source is.
        if (!relation.empty() && !column.empty()) {
            def = "TYPE OF COLUMN " + connection.FormatName(relation) + "." +
                  connection.FormatName(column);
        } else if (domain) {
            // Mechanism 1 marks a parameter declared with TYPE OF: the domain D_SUM then gives
            // TYPE OF D_SUM, otherwise just D_SUM.
            def = (Int(*q, 13) == 1 ? "TYPE OF " : "") + connection.FormatName(source);
        } else {
            // Column 19 is read only when it was selected; without it the precision counts as 0.
            def = GetFieldTypeText(fieldType, subType, Int(*q, 4), true, dialect, precision ? Int(*q, 19) : 0,
                                   Int(*q, 10), Int(*q, 7), Int(*q, 5));
            if (IsTextType(fieldType, subType) && !charset.empty()) def += " CHARACTER SET " + charset;
        }
        // Only a type of the parameter's own gets the clause. A collation named like its character
        // set, as UTF8 in UTF8, is the default one and is left out.
        if (!domain && relation.empty() && !collation.empty() && collation != charset) def += " COLLATE " + collation;
        if (Int(*q, 14) == 1) def += " NOT NULL";
        const std::string defaultSource = Trim(Str(*q, 12));
        // Added as stored, with no keyword put before it, so the stored text has to bring its own
        // DEFAULT or equals sign.
        if (!defaultSource.empty()) def += " " + defaultSource;
        p.definition = connection.FormatName(p.name) + " " + def;
        p.hasDescription = Int(*q, 17) != 0;
        // Not trimmed, unlike the names, so that the description goes back with its outer blanks
        // and line breaks.
        if (p.hasDescription) p.description = Str(*q, 11);
        params.push_back(std::move(p));
    }
    q->Close();
    tr.Commit();
    return params;
}

// The name and source of each object the catalogue query gives (one name bound when asked).
using Sources = std::vector<std::pair<std::string, std::string>>;
// The SQL has to hold one placeholder when a name is given and none when it is null. All rows are
// copied and the transaction is committed before the return, so no catalogue query is open while
// the callers alter the objects.
Sources ReadSources(BlockConnection& connection, ScriptDatabase& db, const std::string& sql, const std::string* name) {
    Sources out;
    ScriptTransaction tr(kReadParams);
    tr.SetDatabase(&db);
    auto q = data::NewFirebirdQuery(connection.Kind(), db, tr);
    q->SetSql(sql);
    q->Prepare();
    if (name) q->SetParamValue(0, Value::text(*name));
    // The name is trimmed because catalogue names can come padded with blanks; the source is kept
    // whole and trimmed by the callers.
    for (q->Open(); !q->Eof(); q->Next()) out.emplace_back(Trim(Str(*q, 0)), Str(*q, 1));
    q->Close();
    tr.Commit();
    return out;
}

std::string WantedName(CallContext& c) { return c.arg(1).isNull() ? std::string() : toText(c.arg(1)); }

void uvac_RecompileProcedure(CallContext& c) {
    // An empty text means that no failure was recorded. With one name asked for, a failure gives
    // the bare message; over all procedures it gives one headed block for each failure.
    c.result = Value::text("");
    BlockConnection* connection = RecompileConnection(c);
    if (!connection) return;
    ScriptDatabase& db = *connection->Database();
    const std::string wanted = WantedName(c);
    const bool one = !Trim(wanted).empty();

    // Packaged procedures are altered with their package, system ones never.
    const Sources procedures = ReadSources(
        *connection, db,
        std::string("select rdb$procedure_name, rdb$procedure_source from rdb$procedures\r\n"
                    "where rdb$package_name is null and coalesce(rdb$system_flag, 0) = 0") +
            (one ? " and rdb$procedure_name = ?" : "\r\norder by rdb$procedure_name"),
        one ? &wanted : nullptr);

    std::string result;
    for (const auto& [name, source] : procedures) {
        std::vector<Parameter> params = ReadParameters(*connection, db, name);
        std::string inputs;
        std::string outputs;
        for (const Parameter& p : params) {
            std::string& list = p.type == 0 ? inputs : outputs;
            list += (list.empty() ? "" : ", ") + p.definition;
        }
        const std::string procName = connection->FormatName(name);
        // The stored source begins after AS, so the header is rebuilt around it: input A and
        // output B, both INTEGER, give ALTER PROCEDURE P (A INTEGER), then RETURNS (B INTEGER), AS
        // and the body on lines of their own. An empty list leaves out its clause with the
        // parentheses.
        std::string sql = "ALTER PROCEDURE " + procName;
        if (!inputs.empty()) sql += " (" + inputs + ")";
        if (!outputs.empty()) sql += std::string(kCrLf) + "RETURNS (" + outputs + ")";
        sql += std::string(kCrLf) + "AS" + kCrLf + Trim(source);
        // A transaction for each procedure, so that a failure undoes only that one and the loop
        // goes on.
        ScriptTransaction tr(kWriteParams);
        tr.SetDatabase(&db);
        try {
            tr.Start();
            // The source came in UTF-8 and goes back as the server gave it, introducers and all.
            tr.ExecuteImmediate(connection->Charset().FromUtf8(sql));
            tr.Commit();
        } catch (const std::exception& e) {
            // Start itself can be what failed, and then there is nothing to roll back.
            if (tr.Active()) tr.Rollback();
            if (one) result = e.what();
            else result += ErrorBlock("Procedure: ", name, e.what());
        }
        // ALTER PROCEDURE drops the descriptions of the parameters; they go back as they were.
        for (const Parameter& p : params) {
            if (!p.hasDescription) continue;
            try {
                // The same transaction object is started again, which works because the ALTER
                // above was either committed or rolled back. Each comment is committed alone, so
                // one that fails does not undo the others.
                tr.Start();
                tr.ExecuteImmediate(connection->Charset().FromUtf8(
                    "COMMENT ON PARAMETER " + procName + "." + connection->FormatName(p.name) + " IS " +
                    SqlStringLiteral(p.description, false, false)));
                tr.Commit();
            } catch (const std::exception&) {
                if (tr.Active()) tr.Rollback();  // a parameter the failed ALTER did not keep
            }
        }
    }
    c.result = Value::text(Trim(result));
}

void uvac_RecompileTrigger(CallContext& c) {
    c.result = Value::text("");
    BlockConnection* connection = RecompileConnection(c);
    if (!connection) return;
    ScriptDatabase& db = *connection->Database();
    const std::string wanted = WantedName(c);
    const bool one = !Trim(wanted).empty();

    // The list of all triggers leaves out system triggers and those that implement check
    // constraints; a trigger asked for by name is taken without these conditions.
    const Sources triggers = ReadSources(
        *connection, db,
        one ? "select rdb$trigger_name, rdb$trigger_source from rdb$triggers where rdb$trigger_name = ?"
            : "select T.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE\r\nfrom RDB$TRIGGERS T\r\n"
              "left join RDB$CHECK_CONSTRAINTS C ON C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME\r\n"
              "where ((T.RDB$SYSTEM_FLAG = 0) or (T.RDB$SYSTEM_FLAG is null)) and (c.rdb$trigger_name is null)\r\n"
              "order by T.RDB$TRIGGER_NAME",
        one ? &wanted : nullptr);

    std::string result;
    for (const auto& [name, source] : triggers) {
        ScriptTransaction tr(kWriteParams);
        tr.SetDatabase(&db);
        try {
            tr.Start();
            // Unlike a procedure's, the stored source of a trigger brings its own AS, so only the
            // name goes before it. The clauses not mentioned, such as the event and the position,
            // stay as they are.
            tr.ExecuteImmediate(connection->Charset().FromUtf8("ALTER TRIGGER " + connection->FormatName(name) + kCrLf + Trim(source)));
            tr.Commit();
        } catch (const std::exception& e) {
            if (tr.Active()) tr.Rollback();
            if (one) result = e.what();
            else result += ErrorBlock("Trigger: ", name, e.what());
        }
    }
    c.result = Value::text(Trim(result));
}

// Read as 64 bits because Firebird's types for DDL triggers do not fit into 32.
void uvac_IBTriggerTypeToStr(CallContext& c) { c.result = Value::text(GetTriggerTypeText(toInt64(c.arg(0)))); }

constexpr BodyEntry kBodies[] = {
    {"uvac_IBTriggerTypeToStr", uvac_IBTriggerTypeToStr},
    {"uvac_RecompileProcedure", uvac_RecompileProcedure},
    {"uvac_RecompileTrigger", uvac_RecompileTrigger},
};

}  // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const BodyEntry> recompileBodies() { return kBodies; }

}  // namespace tarnwick::block
