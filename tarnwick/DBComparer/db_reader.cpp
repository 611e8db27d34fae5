/*
 * Reads the schema of a Firebird database into DBStructure in one run. ExtractDatabase reopens the
 * connection, calls RunSteps and turns exceptions into messages. RunSteps first probes which
 * system columns the server has, because the later queries are put together from the flags in
 * caps_, then reads the chosen kinds in a fixed order. The order matters: readers of columns,
 * triggers and links look up by name what earlier readers added to Objs(). Bodies are parsed and
 * linked last, when the lists are filled. Errors that don't stop the run gather in Messages and
 * still make the result false.
 */
#include "tarnwick/DBComparer/db_reader.h"

#include "fbapi/error.h"
#include "tarnwick/DBComparer/db_rows.h"
#include "tarnwick/DBComparer/body_parser.h"
#include "tarnwick/DBComparer/links.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using namespace rows;

// Reporting an error does not stop the run. The kError entry stays in Messages, and
// ExtractDatabase tests it at the end, so reading can go on after, say, a missing domain and the
// caller still gets false.
void TIBDBExtract::DoErrorMessage(const std::string& text) {
    Messages.Add(text, TMsgManager::kError);
    if (OnErrorMessage) OnErrorMessage(text);
}

// The warning is kept twice: with the structure, where it stays for whoever uses the result later,
// and in this run's Messages. The kind is kWarning, as leaving an object out is not a failed read.
void TIBDBExtract::NotCompared(const std::string& text) {
    Objs().NotCompared.Add(text + " not compared", TMsgManager::kWarning);
    Messages.Add(text + " not compared", TMsgManager::kWarning);
    Log("Warning: " + text + " not compared");
}

bool TIBDBExtract::ExtractDatabase() {
    Messages.Clear();
    if (OnProgressUpdate) OnProgressUpdate(0, 16);
    if (!DBCConnection) {
        DoErrorMessage("TIBDBExtract.ExtractDatabase(): Connection property not assigned.");
        return false;
    }
    if (!DBStructure) {
        DoErrorMessage("TIBDBExtract.ExtractDatabase(): DBStructure not assigned.");
        return false;
    }
    // Cleared only after both pointers are checked, so a call without a connection leaves an
    // earlier result as it was. An error after this point leaves in the structure whatever had
    // been read by then.
    DBStructure->Clear();
    Objs().SourceKind = 1;
    Objs().DatabaseType = TDatabaseType::dbInterBase;
    bool ok = true;
    try {
        // Dropping the attachment first makes the read start on a new one, whatever state the
        // caller left the connection in.
        Conn().Disconnect();
        Conn().Connect();
        // The options are copied before the steps because the steps use and change them:
        // ReadServerCapabilities sets the character set in the same IBServerOptions, and
        // ParseBodies reads DatabaseName from ConnectionOptions. A later copy could overwrite the
        // character set just read.
        Conn().CopyOptions(Objs().ConnectionOptions, Objs().IBServerOptions);
        RunSteps();
        if (OnProgressUpdate) OnProgressUpdate(16, 16);
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
        ok = false;
    }
    // Stands outside the first try so that it runs after a failed step too. The statement has to
    // go before the disconnect, or it would outlive the attachment it was made on.
    segments_.reset();
    // A try of its own lets the connection be closed after a failed read, and a failing disconnect
    // adds its message to the earlier one instead of replacing it.
    try {
        Conn().Disconnect();
    } catch (const std::exception& e) {
        DoErrorMessage(e.what());
        ok = false;
    }
    // Both tests are needed: ok covers exceptions, HasErrors covers errors that were reported
    // through DoErrorMessage while the reading went on.
    return ok && !Messages.HasErrors();
}

// Sixteen counts of progress are made: nine from the step table (ten entries less packages), six
// for unique, primary and foreign keys, checks, roles and grants, and one for the bodies. A new
// step must change the 16 here and in ExtractDatabase as well.
void TIBDBExtract::RunSteps() {
    // Must come first: a query that names a column the server lacks fails as a whole, and the
    // flags set here decide which columns the later queries name.
    ReadServerCapabilities();
    Conn().Query("select rdb$description DESCR from rdb$database", {},
                 [&](const fbapi::Statement& st) { Objs().DatabaseDescription = Text(st, "DESCR"); });
    // Loaded once, before domains and columns, because ReadFieldType takes the array bounds from
    // this map and asks the server for nothing.
    LoadDimensions();
    // What domains and columns collate by comes before them.
    if (HasKind(CompareObjects, coDomain) || HasKind(CompareObjects, coTable)) {
        Log("Extracting collations...");
        ExtractCollations();
    }
    struct Step {
        const char* log;
        TCmpObjType kind;
        void (TIBDBExtract::*run)();
    };
    // Tables and views stand before triggers because ExtractTriggers looks up the relation while
    // it reads the trigger. Placed earlier, it would find no relation to point at.
    const Step steps[] = {
        {"Extracting functions...", coFunction, &TIBDBExtract::ExtractFunctions},
        {"Extracting domains...", coDomain, &TIBDBExtract::ExtractDomains},
        {"Extracting tables...", coTable, &TIBDBExtract::ExtractTables},
        {"Extracting views...", coView, &TIBDBExtract::ExtractViews},
        {"Extracting generators...", coGenerator, &TIBDBExtract::ExtractGenerators},
        {"Extracting procedures...", coProcedure, &TIBDBExtract::ExtractProcedures},
        {"Extracting packages...", coPackage, &TIBDBExtract::ExtractPackages},
        {"Extracting triggers...", coTrigger, &TIBDBExtract::ExtractTriggers},
        {"Extracting indices...", coIndex, &TIBDBExtract::ExtractIndices},
        {"Extracting exceptions...", coException, &TIBDBExtract::ExtractExceptions},
    };
    int value = 0;
    auto progress = [&] {
        if (OnProgressUpdate) OnProgressUpdate(++value, 16);
    };
    for (const Step& s : steps) {
        // A kind that is not chosen is neither logged nor read, but its progress is still counted,
        // so the bar reaches its end with any choice of kinds.
        if (HasKind(CompareObjects, s.kind)) {
            Log(s.log);
            (this->*s.run)();
        }
        // Packages are read with the procedures: the run keeps its sixteen steps.
        if (s.kind != coPackage) progress();
    }
    // One query serves tables and views, so this waits until both lists are filled. Columns of a
    // relation in neither list are skipped, which is how the columns of views drop out when only
    // tables are chosen.
    if (HasKind(CompareObjects, coTable) || HasKind(CompareObjects, coView)) ExtractColumns();
    if (HasKind(CompareObjects, coUnique)) {
        Log("Extracting unique constraints...");
        // The argument is the constraint type spelled as RDB$RELATION_CONSTRAINTS stores it. The
        // primary keys below use the same method with their own text.
        ExtractKeyConstraints("UNIQUE");
    }
    progress();
    if (HasKind(CompareObjects, coPrimaryKey)) {
        Log("Extracting primary keys...");
        ExtractKeyConstraints("PRIMARY KEY");
    }
    progress();
    if (HasKind(CompareObjects, coForeignKey)) {
        Log("Extracting foreign keys...");
        ExtractForeignKeys();
    }
    progress();
    if (HasKind(CompareObjects, coCheck)) {
        Log("Extracting check constraints...");
        ExtractChecks();
    }
    progress();
    // A server without RDB$ROLES would reject the query, so the step is passed over without a
    // message and only its progress is counted.
    if (HasKind(CompareObjects, coRole) && caps_.HasRoles) {
        Log("Extracting roles...");
        ExtractRoles();
    }
    progress();
    if (HasKind(CompareObjects, coGrant)) {
        Log("Extracting grants...");
        ExtractGrants();
    }
    progress();
    // Removing these objects before the bodies are parsed means that no links are made from or to
    // objects that are about to leave the structure.
    if (Objs().IBServerOptions.IBCompareOptions.IgnoreUVAObjects) Objs().RemoveUVAObjects();
    Log("Parsing bodies...");
    ParseBodies();
    progress();
}

// Asks everything in one query. The first branch returns the database's character set as type 1;
// each further branch looks up one column in RDB$RELATION_FIELDS and returns its number only when
// the column exists. A missing column gives no row, and its flag stays false.
void TIBDBExtract::ReadServerCapabilities() {
    // Without the reset, flags from an earlier run against a newer server would stay set and the
    // queries would name columns this server lacks.
    caps_ = {};
    // Each member names a system-table column the later queries may use.
    const std::pair<int, const char*> columns[] = {
        {2, "RDB$FIELDS.RDB$FIELD_PRECISION"}, {6, "RDB$RELATIONS.RDB$RELATION_TYPE"},
        {7, "RDB$GENERATORS.RDB$DESCRIPTION"}, {8, "RDB$ROLES.RDB$DESCRIPTION"},
        {9, "RDB$ROLES.RDB$SYSTEM_FLAG"}, {10, "RDB$ROLES.RDB$ROLE_NAME"},
        {11, "RDB$REF_CONSTRAINTS.RDB$UPDATE_RULE"}, {12, "RDB$REF_CONSTRAINTS.RDB$DELETE_RULE"},
        {14, "RDB$PROCEDURE_PARAMETERS.RDB$PARAMETER_MECHANISM"},
        {15, "RDB$PROCEDURE_PARAMETERS.RDB$DEFAULT_SOURCE"},
        {16, "RDB$PROCEDURE_PARAMETERS.RDB$COLLATION_ID"}, {13, "RDB$FUNCTION_ARGUMENTS.RDB$FIELD_PRECISION"},
        {20, "RDB$RELATION_FIELDS.RDB$GENERATOR_NAME"}, {21, "RDB$PROCEDURES.RDB$PACKAGE_NAME"},
        {22, "RDB$FUNCTIONS.RDB$LEGACY_FLAG"}, {23, "RDB$PROCEDURE_PARAMETERS.RDB$RELATION_NAME"},
        {24, "RDB$GENERATORS.RDB$INITIAL_VALUE"}, {25, "RDB$GENERATORS.RDB$GENERATOR_INCREMENT"}};
    // The casts give the branches of the union the same types and lengths. The first branch must
    // stay first, as it names the result columns.
    std::string sql =
        "select cast(1 as integer) TYP, cast(d.rdb$character_set_name as varchar(64)) VAL1 "
        "from rdb$database d";
    std::vector<std::string> params;
    // Each entry adds one branch and two parameters, in the order of its question marks.
    // "RDB$ROLES.RDB$SYSTEM_FLAG" is cut at the dot into RDB$ROLES and RDB$SYSTEM_FLAG, so
    // eighteen entries bind thirty-six values.
    for (const auto& [typ, col] : columns) {
        const std::string c(col);
        const std::size_t dot = c.find('.');
        sql += " union all select cast(" + std::to_string(typ) +
               " as integer), cast(rdb$field_name as varchar(64)) from rdb$relation_fields "
               "where rdb$relation_name = ? and rdb$field_name = ?";
        params.push_back(c.substr(0, dot));
        params.push_back(c.substr(dot + 1));
    }
    Conn().Query(sql, params, [&](const fbapi::Statement& st) {
        // The case numbers are those of the columns table above and tie the two together: a new
        // capability needs the same unused number in both places, and a number without a case is
        // ignored.
        switch (st.getInt64(0)) {
            // A null character set is stored as an empty string, which DefaultCharSet later reads
            // as NONE.
            case 1: Objs().IBServerOptions.SetDBCharSet(st.isNull(1) ? std::string() : Trim(st.getText(1))); break;
            case 2: caps_.HasFieldPrecision = true; break;
            case 6: caps_.HasRelationType = true; break;
            case 7: caps_.HasGeneratorDescription = true; break;
            case 8: caps_.HasRoleDescription = true; break;
            case 9: caps_.HasRoleSystemFlag = true; break;
            case 10: caps_.HasRoles = true; break;
            case 11: caps_.HasUpdateRule = true; break;
            case 12: caps_.HasDeleteRule = true; break;
            case 13: caps_.HasArgumentPrecision = true; break;
            case 14: caps_.HasParameterMechanism = true; break;
            case 15: caps_.HasParameterDefault = true; break;
            case 16: caps_.HasParameterCollation = true; break;
            case 20: caps_.HasIdentity = true; break;
            case 21: caps_.HasPackages = true; break;
            case 22: caps_.HasLegacyFlag = true; break;
            case 23: caps_.HasTypeOfColumn = true; break;
            case 24: caps_.HasGeneratorInitialValue = true; break;
            case 25: caps_.HasGeneratorIncrement = true; break;
            default: break;
        }
    });
}

// Works in two passes: the first adds the external functions and notes where each keeps its return
// value, the second runs the argument query once for each of them. No second statement is thus run
// while the first is still returning rows.
void TIBDBExtract::ExtractFunctions() {
    std::string sql =
        "select trim(rdb$function_name) NAME, trim(rdb$entrypoint) ENTRY, trim(rdb$module_name) MODULE, "
        "rdb$return_argument RET, rdb$description DESCR";
    // One flag answers for both columns, since Firebird gave RDB$FUNCTIONS the legacy flag and the
    // package name in the same major version.
    if (caps_.HasLegacyFlag) sql += ", rdb$legacy_flag LEGACY, trim(rdb$package_name) PKG";
    sql += " from rdb$functions where coalesce(rdb$system_flag, 0) = 0 order by rdb$function_name";
    std::vector<std::pair<std::string, int>> udfs;
    Conn().Query(sql, {}, [&](const fbapi::Statement& st) {
        const std::string name = Text(st, "NAME");
        // PSQL functions and packaged ones are read on their own.
        if (caps_.HasLegacyFlag && (Int(st, "LEGACY", 1) == 0 || !IsNull(st, "PKG"))) return;
        auto fn = std::make_unique<TUdfData>(&Objs());
        fn->Name = name;
        fn->EntryPoint = Text(st, "ENTRY");
        fn->ModuleName = Text(st, "MODULE");
        fn->Description = Text(st, "DESCR");
        udfs.emplace_back(name, static_cast<int>(Int(st, "RET")));
        Objs().Functions.Add(std::move(fn));
    });
    const std::string argSql =
        "select a.rdb$argument_position POS, a.rdb$mechanism MECH, a.rdb$field_type F_TYPE, "
        "a.rdb$field_sub_type F_SUB, a.rdb$field_length F_LEN, a.rdb$field_scale F_SCALE, "
        "a.rdb$field_precision F_PREC, a.rdb$character_length F_CHARLEN, "
        "trim(cs.rdb$character_set_name) F_CS, cs.rdb$bytes_per_character F_BPC "
        "from rdb$function_arguments a left join rdb$character_sets cs "
        "on cs.rdb$character_set_id = a.rdb$character_set_id "
        "where a.rdb$function_name = ? order by a.rdb$argument_position";
    for (const auto& entry : udfs) {
        const std::string& name = entry.first;
        const int ret = entry.second;
        // The lookup is needed because ownership of the object went to Objs().Functions in the
        // first pass, and udfs holds only names and return positions.
        TUdfData* fn = Objs().FindExternalFunction(name);
        Conn().Query(argSql, {name}, [&](const fbapi::Statement& st) {
            const int pos = static_cast<int>(Int(st, "POS"));
            const int mech = static_cast<int>(Int(st, "MECH"));
            auto fill = [&](TFldData& f) {
                ReadFieldType(st, f);
                f.Parent = fn;
                f.ParentName = name;
            };
            // With ret 0, row 0 fills only ReturnValue and the others become arguments. With ret
            // 2, row 2 fills ReturnValue, sets ReturnParam to 2 and is added as an argument too,
            // because the function returns its value through that parameter.
            if (pos == ret) {
                fill(*fn->ReturnValue);
                // A negative mechanism is the same one with FREE_IT.
                fn->FreeIt = mech < 0;
                fn->ReturnValue->ByValue = mech == 0;
                fn->ReturnValue->ByDescriptor = mech == 2 || mech == -2;
                if (ret != 0) fn->ReturnParam = ret;
            }
            if (pos != 0) {
                auto a = std::make_unique<TFldData>(&Objs());
                fill(*a);
                a->ByDescriptor = mech == 2;
                a->NullPointer = mech == 5;
                // The count before Add gives zero-based positions without gaps: server positions
                // 1, 2 and 3 become 0, 1 and 2.
                a->Position = static_cast<int>(fn->Arguments.Count());
                fn->Arguments.Add(std::move(a));
            }
        });
        ObjectRead(name);
    }
    // The query for PSQL functions names the legacy flag and package columns outright, so it may
    // run only where the probe found them.
    if (caps_.HasLegacyFlag) ExtractPsqlFunctions();
}

void TIBDBExtract::ExtractGenerators() {
    std::string sql = "select trim(rdb$generator_name) NAME";
    if (caps_.HasGeneratorDescription) sql += ", rdb$description DESCR";
    if (caps_.HasGeneratorInitialValue) sql += ", rdb$initial_value INITIAL";
    if (caps_.HasGeneratorIncrement) sql += ", rdb$generator_increment INCR";
    // Identity generators (system flag 6) belong to their columns.
    sql += " from rdb$generators where coalesce(rdb$system_flag, 0) = 0 order by rdb$generator_name";
    Conn().Query(sql, {}, [&](const fbapi::Statement& st) {
        auto g = std::make_unique<TGnrData>(&Objs());
        g->Name = Text(st, "NAME");
        g->Description = Text(st, "DESCR");
        g->InitialValue = Int(st, "INITIAL");
        // The fallback is 1 because that is the step of a sequence created without an INCREMENT
        // clause.
        g->Increment = Int(st, "INCR", 1);
        // Has to precede the Add: the move leaves g null, and its name could no longer be read.
        ObjectRead(g->Name);
        Objs().Generators.Add(std::move(g));
    });
}

void TIBDBExtract::ExtractExceptions() {
    Conn().Query(
        "select trim(rdb$exception_name) NAME, rdb$message MSG, rdb$exception_number NUM, rdb$description DESCR "
        "from rdb$exceptions where coalesce(rdb$system_flag, 0) = 0 order by rdb$exception_name",
        {}, [&](const fbapi::Statement& st) {
            auto e = std::make_unique<TExcData>(&Objs());
            e->Name = Text(st, "NAME");
            // The message is fetched by index and not through Text, so it arrives just as the
            // statement returns it. A null becomes an empty string.
            const int m = st.columnIndex("MSG");
            e->Message = st.isNull(m) ? std::string() : st.getText(m);
            // The fallback equals the initial value of TDbObj::Number, so an exception without a
            // number looks the same as an object that never had one.
            e->Number = static_cast<int>(Int(st, "NUM", -1));
            e->Description = Text(st, "DESCR");
            ObjectRead(e->Name);
            Objs().Exceptions.Add(std::move(e));
        });
}

// RDB$VIEW_BLR tells views from tables, and ExtractTables tests for the opposite, so a user
// relation lands in one list or the other, not both. The fields come later, from ExtractColumns.
void TIBDBExtract::ExtractViews() {
    Conn().Query(
        "select trim(rdb$relation_name) NAME, rdb$view_source SRC, rdb$description DESCR from rdb$relations "
        "where rdb$view_blr is not null and coalesce(rdb$system_flag, 0) = 0 order by rdb$relation_name",
        {}, [&](const fbapi::Statement& st) {
            auto v = std::make_unique<TViwData>(&Objs());
            v->Name = Text(st, "NAME");
            v->Source = CompleteCheckOption(Body(st, "SRC"));
            v->Description = Text(st, "DESCR");
            // The stored source of a view holds only its select; the column names are in
            // RDB$RELATION_FIELDS. The list therefore counts as given for each view read here.
            v->ColumnListGiven = true;
            ObjectRead(v->Name);
            Objs().Views.Add(std::move(v));
        });
}

void TIBDBExtract::ExtractTriggers() {
    Conn().Query(
        "select trim(t.rdb$trigger_name) NAME, trim(t.rdb$relation_name) REL, t.rdb$trigger_type TYP, "
        "t.rdb$trigger_sequence SEQ, t.rdb$trigger_inactive INACTIVE, t.rdb$trigger_source SRC, "
        "t.rdb$description DESCR from rdb$triggers t where coalesce(t.rdb$system_flag, 0) = 0 "
        // a NOT NULL constraint names its column as its trigger: only a CHECK's own triggers are left out
        "and not exists (select 1 from rdb$check_constraints c join rdb$relation_constraints rc on "
        "rc.rdb$constraint_name = c.rdb$constraint_name where c.rdb$trigger_name = t.rdb$trigger_name "
        "and rc.rdb$constraint_type = 'CHECK') "
        "order by t.rdb$trigger_name",
        {}, [&](const fbapi::Statement& st) {
            const std::string name = Text(st, "NAME");
            // Kept in 64 bits because a DDL trigger packs its events into this number, and the int
            // in TriggerType could not hold them.
            const std::int64_t type = Int(st, "TYP");
            auto t = std::make_unique<TTrgData>(&Objs());
            t->Name = name;
            t->TriggerType = static_cast<int>(type);
            t->Position = static_cast<int>(Int(st, "SEQ"));
            t->Active = Int(st, "INACTIVE") == 0;
            t->Source = Body(st, "SRC");
            t->Description = Text(st, "DESCR");
            // The DDL range lies above the database range, so it must be tested first; the next
            // branch, for 8192 and up, would take these triggers too. The narrowed TriggerType is
            // replaced by the plain constant, and the events go into DdlEvent from the full
            // number.
            if (type >= kDdlTriggerType) {
                t->TableName = "DATABASE";
                t->TriggerType = kDdlTriggerType;
                t->DdlEvent = DdlEventText(static_cast<std::uint64_t>(type));
            } else if (type >= 8192) {
                static const char* kEvents[] = {"CONNECT", "DISCONNECT", "TRANSACTION START", "TRANSACTION COMMIT",
                                                "TRANSACTION ROLLBACK"};
                t->TableName = "DATABASE";
                // The offset from 8192 picks the event: 8194 gives index 2, TRANSACTION START. The
                // test keeps the index within the five names, and a higher number leaves DBEvent
                // unset.
                if (type - 8192 < 5) t->DBEvent = kEvents[type - 8192];
            } else {
                // The name is stored apart from the pointer, so the trigger still says what it
                // belongs to when the lookup finds no relation. Views are found as well as tables.
                t->TableName = Text(st, "REL");
                t->Table = Objs().FindRelation(t->TableName);
            }
            ObjectRead(name);
            Objs().Triggers.Add(std::move(t));
        });
}

// Turns each row into two objects, one for the dependent and one for what it uses, choosing the
// list to search by the type numbers. A row for which either side is not found, for example
// because its kind was not chosen, is dropped without a message.
void TIBDBExtract::LinkServerDependencies() {
    // A computed column is recorded under its own field source (type 3).
    Conn().Query(
        "select trim(d.rdb$dependent_name) DEP, d.rdb$dependent_type DTYPE, trim(d.rdb$depended_on_name) REF, "
        "d.rdb$depended_on_type RTYPE, trim(d.rdb$field_name) FLD, trim(rf.rdb$relation_name) CREL, "
        "trim(rf.rdb$field_name) CFLD" + std::string(caps_.HasPackages ? ", trim(d.rdb$package_name) PKG" : "") +
            " from rdb$dependencies d left join rdb$relation_fields rf "
            "on d.rdb$dependent_type = 3 and rf.rdb$field_source = d.rdb$dependent_name "
            "where d.rdb$dependent_type in (1, 2, 3, 5, 15, 18, 19) "
            "and d.rdb$depended_on_type in (0, 1, 5, 7, 10, 14, 15, 17, 18, 19)",
        {}, [&](const fbapi::Statement& st) {
            const std::string dep = Text(st, "DEP"), ref = Text(st, "REF");
            TDbObj* dependent = nullptr;
            switch (Int(st, "DTYPE")) {
                case 1: dependent = Objs().FindView(dep); break;
                case 2: dependent = Objs().FindTrigger(dep); break;
                // The dependent name here is a generated field source such as RDB$12, which no
                // object carries. The left join supplies the table and column that use that
                // source.
                case 3: dependent = Objs().FindTableField(Text(st, "CREL"), Text(st, "CFLD")); break;
                case 5: dependent = Objs().FindProcedure(dep); break;
                case 15: dependent = Objs().FindPsqlFunction(dep); break;
                case 18: case 19: dependent = Objs().FindPackage(dep); break;
                default: break;
            }
            // A packaged routine is its package to the rest of the schema.
            const std::string pkg = Text(st, "PKG");
            TDbObj* referenced = nullptr;
            switch (Int(st, "RTYPE")) {
                case 0: case 1: referenced = Objs().FindRelation(ref); break;
                case 7: referenced = Objs().FindException(ref); break;
                case 10: referenced = Objs().FindIndex(ref); break;
                case 14: referenced = Objs().FindGenerator(ref); break;
                case 5:
                    referenced = pkg.empty() ? static_cast<TDbObj*>(Objs().FindProcedure(ref)) : Objs().FindPackage(pkg);
                    break;
                case 15:
                    // Type 15 covers both sorts of function, so the lookup goes from the package
                    // to the PSQL functions and last to the external ones.
                    referenced = !pkg.empty() ? static_cast<TDbObj*>(Objs().FindPackage(pkg))
                                 : Objs().FindPsqlFunction(ref) ? static_cast<TDbObj*>(Objs().FindPsqlFunction(ref))
                                                                : Objs().FindExternalFunction(ref);
                    break;
                case 18: case 19: referenced = Objs().FindPackage(ref); break;
                case 17: referenced = Objs().FindCollation(ref); break;  // a COLLATE in a body
                default: break;
            }
            // Since packaged routines stand for their package, a package body that calls its own
            // routine gives the same object on both sides. That, like a procedure that calls
            // itself, is no link to record.
            if (!dependent || !referenced || dependent == referenced) return;
            // For a procedure the field name is left out, so the link is to the procedure as a
            // whole. For other kinds it narrows the link to one field.
            AddDependency(dependent, referenced, referenced->ObjectKind == ok::Procedure ? std::string() : Text(st, "FLD"));
        });
}

// The bodies are read before the server's records because AddDependency ignores a link already
// held. A link found by the parser can carry its script line and column, while those from the
// server have none; in the other order the record without a position would be the one kept.
void TIBDBExtract::ParseBodies() {
    TMsgManager bodyMessages;
    LinkAllBodies(Objs(), bodyMessages, Objs().ConnectionOptions.DatabaseName);
    LinkServerDependencies();
    for (const TMsgData& m : bodyMessages.Items()) {
        // Errors go through DoErrorMessage so that OnErrorMessage hears of them too; the other
        // entries keep their kind and are only stored.
        if (m.Kind == TMsgManager::kError) DoErrorMessage(m.Text);
        else Messages.Add(m.Text, m.Kind);
    }
    Log("Linking dependencies...");
    LinkStructure(Objs(), OnLogNextLine);
}

}  // namespace tarnwick::dbc
