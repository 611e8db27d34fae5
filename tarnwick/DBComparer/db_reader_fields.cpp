// Domains, tables and their columns, procedures, PSQL functions and packages with their parameters.
#include "fbapi/statement.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/db_rows.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using namespace rows;

namespace {

// The columns of RDB$FIELDS F (and its character set CS, collation CO) that ReadFieldType reads.
const char* const kFieldColumns =
    "f.rdb$field_type F_TYPE, f.rdb$field_sub_type F_SUB, f.rdb$field_length F_LEN, f.rdb$field_scale F_SCALE, "
    "f.rdb$field_precision F_PREC, f.rdb$character_length F_CHARLEN, f.rdb$segment_length F_SEG, "
    "trim(f.rdb$field_name) F_NAME, trim(cs.rdb$character_set_name) F_CS, "
    "trim(cs.rdb$default_collate_name) F_CS_COLL, cs.rdb$bytes_per_character F_BPC, "
    "trim(co.rdb$collation_name) F_COLL, f.rdb$computed_source F_COMPUTED, f.rdb$default_source F_DEFAULT, "
    "f.rdb$null_flag F_NULL, f.rdb$validation_source F_CHECK, f.rdb$description F_DESC ";

// The argument carries two pieces of SQL split by a bar: the column that names the field source,
// and what goes first inside coalesce, with its comma. "rf.rdb$field_source|rf.rdb$collation_id, "
// yields coalesce(rf.rdb$collation_id, f.rdb$collation_id), so the column's own collation wins
// over its domain's. The bar must be there: without it the whole argument would land in both
// places.
std::string FieldJoins(const std::string& ownCollation) {
    // The left joins keep rows whose type has no character set, such as integers. Collation
    // numbers are unique only within a character set, so the join has to match both ids.
    return " join rdb$fields f on f.rdb$field_name = " + ownCollation.substr(0, ownCollation.find('|')) +
           " left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id"
           " left join rdb$collations co on co.rdb$character_set_id = f.rdb$character_set_id and "
           "co.rdb$collation_id = coalesce(" + ownCollation.substr(ownCollation.find('|') + 1) +
           "f.rdb$collation_id) ";
}

// Firebird makes a domain named RDB$ and a number for a column typed in place. RDB$12 passes; RDB$
// alone, RDB$DESCRIPTION and RDB$12A do not. The callers spell out the type for such a source and
// keep the name for others.
bool IsImplicitDomain(const std::string& name) {
    if (name.rfind("RDB$", 0) != 0 || name.size() <= 4) return false;
    for (std::size_t i = 4; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace

// Gives ReadFieldType a name to compare with even when the database states no character set.
std::string TIBDBExtract::DefaultCharSet() const {
    const std::string& cs = DBStructure->Objs.IBServerOptions.DBCharSet();
    return cs.empty() ? "NONE" : cs;
}

// The key is the name of the RDB$FIELDS row, so it serves named domains and generated ones alike.
// Ordering by dimension keeps the bounds in declared order: an array [1:3, 0:9] becomes the pairs
// (1,3) and (0,9).
void TIBDBExtract::LoadDimensions() {
    dimensions_.clear();
    Conn().Query(
        "select trim(rdb$field_name) NAME, rdb$lower_bound LO, rdb$upper_bound HI from rdb$field_dimensions "
        "order by rdb$field_name, rdb$dimension",
        {}, [&](const fbapi::Statement& st) {
            dimensions_[Text(st, "NAME")].emplace_back(static_cast<int>(Int(st, "LO")), static_cast<int>(Int(st, "HI")));
        });
}

// Works out the declared type from the stored one. The query must use the F_ aliases, and
// LoadDimensions and ReadServerCapabilities must have run, since the array bounds and the default
// character set come from them.
void TIBDBExtract::ReadFieldType(const fbapi::Statement& st, TFldData& def) const {
    const int type = static_cast<int>(Int(st, "F_TYPE"));
    const int sub = static_cast<int>(Int(st, "F_SUB"));
    const int scale = static_cast<int>(Int(st, "F_SCALE"));
    const int precision = static_cast<int>(Int(st, "F_PREC"));
    def.SystemFieldType = type;
    def.DataType = DataTypeFromIB(type, 0);
    def.ByteLength = static_cast<int>(Int(st, "F_LEN"));
    // The sub type means different things by type: for a blob it is kept as such, while for the
    // number types it tells NUMERIC from DECIMAL below.
    def.BlobSubType = type == 261 ? sub : 0;
    def.SegmentSize = static_cast<int>(Int(st, "F_SEG"));
    const bool numericStorage = type == 7 || type == 8 || type == 16 || type == 27;
    // A sub type of 1 or 2 says outright how the number was declared. The scale is stored
    // negative, so type 8 with sub type 2, precision 9 and scale -2 becomes DECIMAL(9,2). The
    // storage type has to be saved before DataType is overwritten, or it would be lost.
    if (numericStorage && (sub == 1 || sub == 2) && type != 27) {
        def.NumericStorage = def.DataType;
        def.DataType = sub == 1 ? dt::Numeric : dt::Decimal;
        def.Precision = precision;
        def.Scale = -scale;
    } else if (numericStorage && scale < 0) {
        // Without a usable sub type, a negative scale still shows a fixed-point number. When the
        // precision is missing too, it is taken from the storage: type 7 with scale -2 becomes
        // NUMERIC(4,2), type 8 NUMERIC(9,2). With scale 0 neither branch applies and the type
        // stays as DataTypeFromIB gave it.
        def.NumericStorage = def.DataType;
        def.DataType = dt::Numeric;
        def.Precision = precision > 0 ? precision : type == 7 ? 4 : type == 8 ? 9 : type == 16 ? 18 : 15;
        def.Scale = -scale;
    }
    if (def.DataType == dt::VarChar || def.DataType == dt::Char || def.DataType == dt::CString) {
        const std::int64_t charLen = Int(st, "F_CHARLEN", -1);
        // The lower bound of 1 keeps the division below from dividing by zero.
        const int bpc = std::max<int>(1, static_cast<int>(Int(st, "F_BPC", 1)));
        // Without a character length the byte length is divided by the width of a character: 40
        // bytes at 4 bytes each give 10. A stored length of 0 is a real value and is kept, which
        // is why the fallback is -1.
        def.CharLength = charLen >= 0 ? static_cast<int>(charLen) : def.ByteLength / bpc;
    }
    const bool text = def.DataType == dt::VarChar || def.DataType == dt::Char || def.DataType == dt::CString ||
                      (def.DataType == dt::Blob && sub == 1);
    if (text) {
        const std::string cs = Text(st, "F_CS");
        // A character set equal to the database default is left empty, so a field that states the
        // default and one that states nothing come out the same.
        def.CharSet = cs.empty() || SameText(cs, DefaultCharSet()) ? std::string() : cs;
        const std::string coll = Text(st, "F_COLL");
        // The collation is left empty when it is the default of its character set or bears the
        // character set's name, as it then adds nothing to the type.
        def.Collation = coll.empty() || coll == Text(st, "F_CS_COLL") || coll == cs ? std::string() : coll;
    }
    // The search is by the name of the RDB$FIELDS row, not of the column, which is how an array
    // column typed in place finds its bounds under its generated source.
    auto dims = dimensions_.find(Text(st, "F_NAME"));
    if (dims != dimensions_.end()) def.ArrayBounds = dims->second;
}

// The generated RDB$ domains are left out here because their type is written into the column or
// parameter that uses them. The type, default and null flag of a domain live in its Field, which
// lets ReadFieldType serve domains as well as columns.
void TIBDBExtract::ExtractDomains() {
    Conn().Query(
        std::string("select ") + kFieldColumns +
            "from rdb$fields f left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id "
            "left join rdb$collations co on co.rdb$character_set_id = f.rdb$character_set_id and "
            "co.rdb$collation_id = f.rdb$collation_id "
            "where coalesce(f.rdb$system_flag, 0) = 0 and f.rdb$field_name not starting with 'RDB$' "
            "order by f.rdb$field_name",
        {}, [&](const fbapi::Statement& st) {
            auto d = std::make_unique<TDmnData>(&Objs());
            d->Name = Text(st, "F_NAME");
            d->Field->Name = d->Name;
            d->Field->ParentName = d->Name;
            ReadFieldType(st, *d->Field);
            d->Field->DefaultSource = CleanDefaultSource(Text(st, "F_DEFAULT"));
            // The default is held twice: cleaned for comparing, and as the server stores it for
            // when AsWritten asks for the original text. The check below is kept in two forms in
            // the same way.
            d->Field->DefaultAsWritten = StoredClause(Text(st, "F_DEFAULT"), "DEFAULT");
            d->Field->Nullable = Int(st, "F_NULL") == 0;
            std::string check = Text(st, "F_CHECK");
            d->CheckAsWritten = StoredClause(check, "CHECK");
            d->CheckSource = CheckCondition(check);
            d->Description = Text(st, "F_DESC");
            ObjectRead(d->Name);
            Objs().Domains.Add(std::move(d));
        });
}

// Makes the tables without their fields, which ExtractColumns adds once the views are read too.
// The relation type is asked for only where the server has that column.
void TIBDBExtract::ExtractTables() {
    std::string sql = "select trim(rdb$relation_name) NAME, trim(rdb$external_file) EXT, rdb$description DESCR";
    if (caps_.HasRelationType) sql += ", rdb$relation_type RTYPE";
    sql += " from rdb$relations where rdb$view_blr is null and coalesce(rdb$system_flag, 0) = 0 "
           "order by rdb$relation_name";
    Conn().Query(sql, {}, [&](const fbapi::Statement& st) {
        auto t = std::make_unique<TTblData>(&Objs());
        t->Name = Text(st, "NAME");
        t->ExternalFile = Text(st, "EXT");
        t->Description = Text(st, "DESCR");
        const std::int64_t type = Int(st, "RTYPE");
        // Only types 4 and 5 mark a global temporary table: 5 sets OnCommit to 1 and 4 sets it to
        // 2. With other types, both members stay as the constructor left them.
        if (type == 4 || type == 5) {
            t->GlobalTemporary = true;
            t->OnCommit = type == 5 ? 1 : 2;
        }
        ObjectRead(t->Name);
        Objs().Tables.Add(std::move(t));
    });
}

// Reads the names of NOT NULL constraints first, then the columns of tables and views in one
// query, and joins the two by relation and column name.
void TIBDBExtract::ExtractColumns() {
    // NOT NULL constraints their author named (the server names the others INTEG_n): by table and column.
    std::map<std::pair<std::string, std::string>, std::string> namedNotNull;
    // For a NOT NULL constraint Firebird keeps the column's name in RDB$TRIGGER_NAME, hence the
    // alias COL. A name such as INTEG_12 is skipped, as the server chose it and the number differs
    // from one database to the next.
    Conn().Query("select trim(rc.rdb$relation_name) REL, trim(cc.rdb$trigger_name) COL, trim(rc.rdb$constraint_name) NAME "
                 "from rdb$relation_constraints rc join rdb$check_constraints cc "
                 "on cc.rdb$constraint_name = rc.rdb$constraint_name where rc.rdb$constraint_type = 'NOT NULL'",
                 {}, [&](const fbapi::Statement& st) {
                     const std::string name = Text(st, "NAME");
                     if (!name.starts_with("INTEG_")) namedNotNull[{Text(st, "REL"), Text(st, "COL")}] = name;
                 });
    // OWN_COLL is the collation id set on the column itself and stays null when there is none;
    // F_COLL comes from the join and may be the domain's. Both are needed to tell the two cases
    // apart.
    std::string sql = std::string("select trim(rf.rdb$relation_name) REL, trim(rf.rdb$field_name) NAME, "
                                  "trim(rf.rdb$field_source) SRC, rf.rdb$field_position POS, "
                                  "rf.rdb$null_flag NOTNULL, rf.rdb$default_source DEF, rf.rdb$description DESCR, "
                                  "rf.rdb$collation_id OWN_COLL, ") +
                      (caps_.HasIdentity ? "rf.rdb$generator_name GEN, (select g.rdb$initial_value from rdb$generators g "
                                           "where g.rdb$generator_name = rf.rdb$generator_name) GEN_START, "
                                         : "") +
                      kFieldColumns +
                      "from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name" +
                      FieldJoins("rf.rdb$field_source|rf.rdb$collation_id, ") +
                      "where coalesce(r.rdb$system_flag, 0) = 0 "
                      "order by rf.rdb$relation_name, rf.rdb$field_position, rf.rdb$field_name";
    Conn().Query(sql, {}, [&](const fbapi::Statement& st) {
        const std::string relName = Text(st, "REL");
        // Tables are tried first and views only when no table has the name. A relation in neither
        // list was not read, so its columns are skipped.
        TTblData* table = Objs().FindTable(relName);
        TViwData* view = table ? nullptr : Objs().FindView(relName);
        if (!table && !view) return;
        auto f = std::make_unique<TFldData>(&Objs());
        f->Name = Text(st, "NAME");
        f->Parent = table ? static_cast<TDbObj*>(table) : view;
        f->ParentName = relName;
        const std::string source = Text(st, "SRC");
        const std::string computed = Text(st, "F_COMPUTED");
        // Must be tested before the source: a computed column also has a generated domain and
        // would otherwise be taken for a plain column, losing its expression.
        if (!computed.empty()) {
            f->Source = computed;
            ReadFieldType(st, *f);  // the type the server gave it, written when it is created again
        } else if (IsImplicitDomain(source) || view) {
            ReadFieldType(st, *f);
        } else {
            // For a named domain just the name is stored, and the type stays with the domain
            // object. A domain that is not found is reported as an error, which makes the run's
            // result false, but the column is still added.
            f->DataType = dt::Domain;
            f->DomainName = source;
            if (!Objs().FindDomain(source))
                DoErrorMessage("Domain: " + source + " not found for: " + relName + "(" + f->Name + ").");
            // A column of a domain that states a collation keeps it, also where the domain has the same.
            if (!IsNull(st, "OWN_COLL")) f->Collation = Text(st, "F_COLL");
        }
        f->Identity = !IsNull(st, "GEN");
        f->IdentityStart = Int(st, "GEN_START");
        f->DefaultSource = CleanDefaultSource(Text(st, "DEF"));
        f->DefaultAsWritten = StoredClause(Text(st, "DEF"), "DEFAULT");
        f->Nullable = Int(st, "NOTNULL") == 0;
        // A column typed in place may have its null flag on the generated domain, so that flag
        // counts as the column's own. With a named domain the flag is left to the domain and not
        // copied here.
        if (IsImplicitDomain(source) && Int(st, "F_NULL") != 0) f->Nullable = false;
        // The name is kept only when the column came out as NOT NULL, so a nullable column never
        // carries a constraint name.
        if (const auto nn = namedNotNull.find({relName, f->Name}); nn != namedNotNull.end() && !f->Nullable)
            f->NotNullName = nn->second;
        f->Description = Text(st, "DESCR");
        TFieldList& list = table ? table->Fields : view->Fields;
        // Numbered by the count in the list, not by the server's position, which can have gaps
        // after columns are dropped: 0, 2 and 5 become 0, 1 and 2. This relies on the query's
        // order by.
        f->Position = static_cast<int>(list.Count());
        list.Add(std::move(f));
    });
}

// Adds the procedures first, then shares out the parameters of all of them from a second query.
// Packaged procedures are left out of both.
void TIBDBExtract::ExtractProcedures() {
    std::string sql = "select trim(rdb$procedure_name) NAME, rdb$procedure_source SRC, rdb$description DESCR";
    if (caps_.HasPackages) sql += ", trim(rdb$package_name) PKG";
    sql += " from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 order by rdb$procedure_name";
    Conn().Query(sql, {}, [&](const fbapi::Statement& st) {
        const std::string name = Text(st, "NAME");
        if (!IsNull(st, "PKG")) return;  // its package's
        auto p = std::make_unique<TPrcData>(&Objs());
        p->Name = name;
        p->Source = Body(st, "SRC");
        p->Description = Text(st, "DESCR");
        ObjectRead(name);
        Objs().Procedures.Add(std::move(p));
    });
    // Each optional piece ends in a comma, because kFieldColumns follows it. The columns are
    // ordered by procedure, direction and number, so parameters reach their lists in declared
    // order.
    std::string params = std::string("select trim(pp.rdb$procedure_name) PROC, trim(pp.rdb$parameter_name) NAME, "
                                     "pp.rdb$parameter_type PTYPE, trim(pp.rdb$field_source) SRC, "
                                     "pp.rdb$description DESCR, ") +
                         (caps_.HasParameterDefault ? "pp.rdb$default_source DEF, pp.rdb$null_flag NOTNULL, " : "") +
                         (caps_.HasParameterMechanism ? "pp.rdb$parameter_mechanism MECH, " : "") +
                         (caps_.HasTypeOfColumn ? "trim(pp.rdb$relation_name) OFREL, trim(pp.rdb$field_name) OFCOL, " : "") +
                         (caps_.HasPackages ? "pp.rdb$package_name PKG, " : "") + kFieldColumns +
                         "from rdb$procedure_parameters pp" +
                         FieldJoins(caps_.HasParameterCollation ? "pp.rdb$field_source|pp.rdb$collation_id, "
                                                                : "pp.rdb$field_source|") +
                         "order by pp.rdb$procedure_name, pp.rdb$parameter_type, pp.rdb$parameter_number";
    Conn().Query(params, {}, [&](const fbapi::Statement& st) {
        // A packaged procedure may have the same name as a standalone one. Without this test its
        // parameters would be added to the standalone procedure, as the lookup goes by name alone.
        if (!IsNull(st, "PKG")) return;
        TPrcData* p = Objs().FindProcedure(Text(st, "PROC"));
        if (!p) return;
        auto f = std::make_unique<TFldData>(&Objs());
        f->Name = Text(st, "NAME");
        f->Parent = p;
        f->ParentName = p->Name;
        f->Output = Int(st, "PTYPE") == 1;
        ReadParameter(st, *f);
        // Inputs and outputs are numbered apart, each from 0, by the count of their own list.
        TFieldList& list = f->Output ? p->OutputParams : p->InputParams;
        f->Position = static_cast<int>(list.Count());
        list.Add(std::move(f));
    });
}

// Tells three ways of typing a parameter apart: by a table's column, by a type written in place,
// or by a named domain. Procedures and PSQL functions share it, so both queries must use the same
// aliases.
void TIBDBExtract::ReadParameter(const fbapi::Statement& st, TFldData& f) const {
    const std::string source = Text(st, "SRC");
    f.TypeOf = Int(st, "MECH") == 1;
    // Comes first because a parameter declared as TYPE OF COLUMN has a field source as well. The
    // table goes into TypeOfTable and the column into DomainName, so DomainName is a domain only
    // while TypeOfTable is empty.
    if (!Text(st, "OFREL").empty()) {
        f.DataType = dt::Domain;
        f.TypeOfTable = Text(st, "OFREL");
        f.DomainName = Text(st, "OFCOL");
        f.TypeOf = true;
    } else if (IsImplicitDomain(source)) {
        ReadFieldType(st, f);
    } else {
        f.DataType = dt::Domain;
        // TypeOf, set from MECH above, is what separates a parameter of domain D from one declared
        // TYPE OF D, as the name stored here is the same for both.
        f.DomainName = source;
    }
    f.DefaultSource = CleanDefaultSource(Text(st, "DEF"));
    f.DefaultAsWritten = StoredClause(Text(st, "DEF"), "DEFAULT");
    f.Nullable = Int(st, "NOTNULL") == 0;
    f.Description = Text(st, "DESCR");
}

void TIBDBExtract::ExtractPsqlFunctions() {
    // External functions have a module (legacy flag 1); packaged functions belong to their package.
    Conn().Query("select trim(rdb$function_name) NAME, rdb$function_source SRC, rdb$description DESCR, "
                 "rdb$deterministic_flag DET from rdb$functions where coalesce(rdb$system_flag, 0) = 0 "
                 "and coalesce(rdb$legacy_flag, 0) = 0 and rdb$package_name is null order by rdb$function_name",
                 {}, [&](const fbapi::Statement& st) {
                     auto f = std::make_unique<TFncData>(&Objs());
                     f->Name = Text(st, "NAME");
                     f->Source = Body(st, "SRC");
                     f->Description = Text(st, "DESCR");
                     f->Deterministic = Int(st, "DET") == 1;
                     ObjectRead(f->Name);
                     Objs().PsqlFunctions.Add(std::move(f));
                 });
    const std::string args = std::string("select trim(a.rdb$function_name) FN, trim(a.rdb$argument_name) NAME, "
                                         "a.rdb$argument_position POS, trim(a.rdb$field_source) SRC, "
                                         "a.rdb$description DESCR, a.rdb$default_source DEF, "
                                         "a.rdb$null_flag NOTNULL, a.rdb$argument_mechanism MECH, "
                                         "trim(a.rdb$relation_name) OFREL, trim(a.rdb$field_name) OFCOL, ") +
                             kFieldColumns + "from rdb$function_arguments a" +
                             FieldJoins("a.rdb$field_source|a.rdb$collation_id, ") +
                             "where a.rdb$package_name is null order by a.rdb$function_name, a.rdb$argument_position";
    Conn().Query(args, {}, [&](const fbapi::Statement& st) {
        // The argument table also holds the arguments of external functions. They are not in
        // PsqlFunctions, so the lookup drops them here; ExtractFunctions has read them already.
        TFncData* fn = Objs().FindPsqlFunction(Text(st, "FN"));
        if (!fn) return;
        // Position 0 is the return value, which goes into the ReturnValue the function already has
        // and not into InputParams. Its description is cleared, as a result has none to compare.
        if (Int(st, "POS") == 0) {
            ReadParameter(st, *fn->ReturnValue);
            fn->ReturnValue->Description.clear();
            return;
        }
        auto f = std::make_unique<TFldData>(&Objs());
        f->Name = Text(st, "NAME");
        f->Parent = fn;
        f->ParentName = fn->Name;
        ReadParameter(st, *f);
        f->Position = static_cast<int>(fn->InputParams.Count());
        fn->InputParams.Add(std::move(f));
    });
}

void TIBDBExtract::ExtractPackages() {
    // The step table calls this whenever packages are chosen, so a server without RDB$PACKAGES has
    // to be turned away here.
    if (!caps_.HasPackages) return;
    Conn().Query("select trim(rdb$package_name) NAME, rdb$package_header_source HEAD, rdb$package_body_source SRC, "
                 "rdb$description DESCR from rdb$packages where coalesce(rdb$system_flag, 0) = 0 "
                 "order by rdb$package_name",
                 {}, [&](const fbapi::Statement& st) {
                     auto p = std::make_unique<TFbPkgData>(&Objs());
                     p->Name = Text(st, "NAME");
                     p->Header = Body(st, "HEAD");
                     p->Source = Body(st, "SRC");
                     p->Description = Text(st, "DESCR");
                     ObjectRead(p->Name);
                     Objs().Packages.Add(std::move(p));
                 });
    // The descriptions of the packaged routines and of their parameters (a function's result has none).
    auto describe = [&](bool function, const std::string& sql) {
        Conn().Query(sql, {}, [&](const fbapi::Statement& st) {
            if (TFbPkgData* p = Objs().FindPackage(Text(st, "PKG")))
                p->RoutineDescriptions[{function, Text(st, "R"), Text(st, "P")}] = Text(st, "DESCR");
        });
    };
    describe(false, "select trim(rdb$package_name) PKG, trim(rdb$procedure_name) R, '' P, rdb$description DESCR "
                    "from rdb$procedures where rdb$package_name is not null and rdb$description is not null "
                    "union all select trim(rdb$package_name), trim(rdb$procedure_name), trim(rdb$parameter_name), "
                    "rdb$description from rdb$procedure_parameters "
                    "where rdb$package_name is not null and rdb$description is not null");
    // Arguments without a name are left out because an empty third part of the key stands for the
    // function itself; an unnamed argument would be filed as the function's description.
    describe(true, "select trim(rdb$package_name) PKG, trim(rdb$function_name) R, '' P, rdb$description DESCR "
                   "from rdb$functions where rdb$package_name is not null and rdb$description is not null "
                   "union all select trim(rdb$package_name), trim(rdb$function_name), trim(rdb$argument_name), "
                   "rdb$description from rdb$function_arguments where rdb$package_name is not null "
                   "and rdb$argument_name is not null and rdb$description is not null");
}

}  // namespace tarnwick::dbc
