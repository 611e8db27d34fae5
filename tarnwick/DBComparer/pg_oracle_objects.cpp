/*
 * Writes the CREATE and DROP text of conversions, operators, operator classes and PostgreSQL and
 * Oracle types, and queues the statements that bring a target's PostgreSQL-only objects in line
 * with a master's. MatchPGObjects has to run first: it pairs the two sides by GetKey and sets
 * Counterpart and Exists, which the phases read. PGPhasesBegin then creates and replaces,
 * PGPhasesEnd drops, and both update Exists as they queue. GetDDL serves twice, as the statement
 * to run and as the text whose difference marks a pair as changed. The two type functions stand
 * apart and just return text.
 */
#include "tarnwick/DBComparer/pg_oracle_objects.h"

#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

namespace {

// Folds A to Z only, so the result does not depend on the locale and other bytes pass unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// q(schema) "." q(name)
std::string SchemaName(const TDbObj& o, const std::string& name) {
    // The schema is quoted here but the name is taken as it comes: callers quote it first, except
    // for operators, whose names are symbols that PostgreSQL does not accept in quotes.
    return (o.Schema.empty() ? std::string() : o.QuoteName(o.Schema) + ".") + name;
}

}  // namespace

// FunctionName gets the conversion's own schema in front, so it has to be a bare name.
std::string TCnvData::GetDDL() const {
    return std::string("CREATE ") + (IsDefault ? "DEFAULT " : "") + "CONVERSION " + SchemaName(*this, GetQuotedName()) +
           " FOR " + QuoteLiteral(SourceEncoding, TDatabaseType::dbPostgreSQL) + " TO " +
           QuoteLiteral(DestEncoding, TDatabaseType::dbPostgreSQL) + " FROM " +
           SchemaName(*this, QuoteName(FunctionName));
}

std::string TCnvData::DropText() const { return "DROP CONVERSION " + SchemaName(*this, GetQuotedName()); }

// A prefix operator with RightArg int8 and no LeftArg gives (NONE, int8). GetKey and DropText
// share this text, so operators overloaded on their argument types stay apart.
std::string TOprData::ArgumentText() const {
    return "(" + (LeftArg.empty() ? std::string("NONE") : LeftArg) + ", " + (RightArg.empty() ? std::string("NONE") : RightArg) +
           ")";
}

// With the argument types in the key, an operator whose type changed pairs with nothing: the new
// one is created in PGPhasesBegin, the old one dropped in PGPhasesEnd.
std::string TOprData::GetKey() const { return SchemaName(*this, Name) + " " + ArgumentText(); }

std::string TOprData::GetDDL() const {
    std::string r = "CREATE OPERATOR " + SchemaName(*this, Name) + "(\nPROCEDURE = " + QuoteName(Procedure);
    // PROCEDURE already stands in r, so each later option can bring its own leading comma. An
    // empty value leaves the option out.
    auto opt = [&r](const char* word, const std::string& value) {
        if (!value.empty()) r += std::string(",\n") + word + value;
    };
    opt("LEFTARG = ", LeftArg);
    opt("RIGHTARG = ", RightArg);
    opt("COMMUTATOR = ", Commutator);
    opt("NEGATOR = ", Negator);
    opt("RESTRICT = ", Restrict);
    opt("JOIN = ", Join);
    if (Hashes) r += ",\nHASHES";
    if (Merges) r += ",\nMERGES";
    opt("SORT1 = ", Sort1);
    opt("SORT2 = ", Sort2);
    opt("LTCMP = ", LtCmp);
    opt("GTCMP = ", GtCmp);
    return r + ")";
}

std::string TOprData::DropText() const { return "DROP OPERATOR " + SchemaName(*this, Name) + " " + ArgumentText(); }

// One class name may serve several index methods, so int4_ops(btree) and int4_ops(hash) have to be
// two keys.
std::string TOpcData::GetKey() const { return Name + "(" + Method + ")"; }

std::string TOpcData::GetDDL() const {
    std::string r = "CREATE OPERATOR CLASS " + SchemaName(*this, GetQuotedName()) + (IsDefault ? " DEFAULT" : "") +
                    " FOR TYPE " + QuoteName(DataType) + " USING " + Method + " AS\n";
    // Operators, functions and storage are gathered first, so that the commas fall between entries
    // whichever of the three lists is empty.
    std::vector<std::string> entries;
    for (const TOpcOprData& o : Operators) {
        std::string e = "OPERATOR " + std::to_string(o.Strategy) + " " + o.Operator;
        // One known type is enough to write the pair; the other side then reads NONE. With
        // neither, strategy 1 and operator < give just OPERATOR 1 <.
        if (!o.LeftType.empty() || !o.RightType.empty())
            e += " (" + (o.LeftType.empty() ? std::string("NONE") : o.LeftType) + ", " +
                 (o.RightType.empty() ? std::string("NONE") : o.RightType) + ")";
        entries.push_back(e);
    }
    for (const TOpcFncData& f : Functions) {
        std::string e = "FUNCTION " + std::to_string(f.Support) + " " + QuoteName(f.FunctionName) + "(";
        for (std::size_t i = 0; i < f.ArgTypes.size(); ++i) e += (i ? ", " : "") + f.ArgTypes[i];
        entries.push_back(e + ")");
    }
    if (!StorageType.empty()) entries.push_back("STORAGE " + StorageType);
    for (std::size_t i = 0; i < entries.size(); ++i) r += (i ? ",\n" : "") + entries[i];
    return r;
}

// PostgreSQL identifies an operator class by name and index method together, hence the USING.
std::string TOpcData::DropText() const {
    return "DROP OPERATOR CLASS " + SchemaName(*this, GetQuotedName()) + " USING " + Method;
}

// Any attribute makes this a composite type, and the base type options are then ignored.
std::string PGTypeCreateText(const TDbObj& type, const TPGTypeOptions& o) {
    std::string r = "CREATE TYPE " + type.GetQuotedName();
    if (!o.Attributes.empty()) {
        r += " AS (\n";
        for (std::size_t i = 0; i < o.Attributes.size(); ++i)
            r += (i ? ",\n" : "") + OtherFieldDDL(*o.Attributes[i], TDatabaseType::dbPostgreSQL);
        return r + ")";
    }
    std::vector<std::string> lines;
    auto opt = [&lines](const char* word, const std::string& value) {
        if (!value.empty()) lines.push_back(std::string(word) + value);
    };
    opt("INPUT = ", o.Input);
    opt("OUTPUT = ", o.Output);
    opt("RECEIVE = ", o.Receive);
    opt("SEND = ", o.Send);
    opt("ANALYZE = ", o.Analyze);
    // A negative length means not given, while 0 is written. The test stands here because opt only
    // skips empty text and a number's text is never empty.
    if (o.InternalLength >= 0) opt("INTERNALLENGTH = ", std::to_string(o.InternalLength));
    if (o.ExternalLength >= 0) opt("EXTERNALLENGTH = ", std::to_string(o.ExternalLength));
    if (o.PassedByValue) lines.push_back("PASSEDBYVALUE");
    opt("ALIGNMENT = ", Lower(DataTypeName(o.Alignment)));
    // Storage starts as "plain", so this line appears unless the caller clears the field.
    opt("STORAGE = ", o.Storage);
    opt("DEFAULT = ", o.Default);
    opt("ELEMENT = ", o.Element);
    // Tested before quoting, since opt would see the quotes as a value.
    if (!o.Delimiter.empty()) opt("DELIMITER = ", QuoteLiteral(o.Delimiter, TDatabaseType::dbPostgreSQL));
    r += "(\n";
    for (std::size_t i = 0; i < lines.size(); ++i) r += (i ? ",\n" : "") + lines[i];
    return r + ")";
}

// Each word ends with a space, so the text can stand directly before MEMBER; OracleTypeCreateText
// cuts the last space off.
std::string TTypeDirective::Text() const {
    std::string r;
    if (Overriding) r += "OVERRIDING ";
    if (NotInstantiable) r += "NOT INSTANTIABLE ";
    if (NotFinal) r += "NOT FINAL ";
    if (Instantiable) r += "INSTANTIABLE ";
    if (Final) r += "FINAL ";
    return r;
}

std::string TMemberPrcData::GetDDL() const {
    std::string r = "   " + Directive.Text() + "MEMBER " + (IsFunction ? "FUNCTION " : "PROCEDURE ") + GetQuotedName() +
                    ParamText;
    // A function's result type is kept as its first output parameter.
    if (IsFunction && OutputParams.Count() > 0)
        r += " RETURN " + OtherTypeDef(*OutputParams.Items().front(), TDatabaseType::dbOracle);
    return r;
}

std::string OracleTypeCreateText(const TDbObj& type, const TOracleObjectType& t) {
    std::string r = "CREATE OR REPLACE TYPE " + type.GetQuotedName();
    if (!t.Timestamp.empty() || !t.Oid.empty()) {
        r += "\n";
        if (!t.Timestamp.empty()) r += "   TIMESTAMP " + QuoteLiteral(t.Timestamp, TDatabaseType::dbOracle);
        if (!t.Oid.empty()) r += " OID " + QuoteLiteral(t.Oid, TDatabaseType::dbOracle);
        r += "\n";
    }
    // Builds one parenthesis around attributes and members. Attributes alone close it themselves;
    // with members present they end in a comma and the member list closes it. With neither, the
    // text is empty.
    auto attributes = [&]() {
        std::string a;
        if (t.Attributes.empty()) {
            // Members alone still need their parenthesis.
            if (!t.Members.empty()) a = "  (";
        } else {
            a = "  (";
            for (std::size_t i = 0; i < t.Attributes.size(); ++i)
                a += (i ? ",\n   " : "") + OtherFieldDDL(*t.Attributes[i], TDatabaseType::dbOracle);
            a += t.Members.empty() ? ")" : ",\n";
        }
        if (!t.Members.empty()) {
            for (std::size_t i = 0; i < t.Members.size(); ++i) a += (i ? ",\n" : "") + t.Members[i]->GetDDL();
            a += ")";
        }
        return a;
    };
    // Forms 3, 4 and 5 need Element set; the other paths do not use this text.
    const std::string element = t.Element ? OtherTypeDef(*t.Element, TDatabaseType::dbOracle) : std::string();
    // A supertype decides before Form does: the type is written as UNDER, whatever Form says.
    if (!t.Supertype.empty()) {
        r += " UNDER " + type.QuoteName(t.Supertype) + "\n" + attributes();
    } else {
        r += t.Form == 5 ? " IS " : " AS ";
        switch (t.Form) {
            case 3: r += "VARRAY(" + std::to_string(t.Size) + ") OF " + element; break;
            case 4: case 5: r += "TABLE OF " + element; break;
            default: r += "OBJECT\n" + attributes(); break;
        }
    }
    // The last character is the space that Text() leaves after its final word.
    if (const std::string d = t.Directive.Text(); !d.empty()) r += "\n   " + d.substr(0, d.size() - 1);
    if (!t.AddedAttributes.empty()) {
        // Added attributes need a second statement, so the result holds two, parted by a
        // semicolon, and the last one has no terminator.
        r += ";\n\nALTER TYPE " + type.GetQuotedName() + " ADD ATTRIBUTE\n(";
        for (std::size_t i = 0; i < t.AddedAttributes.size(); ++i)
            r += (i ? ", " : "") + OtherFieldDDL(*t.AddedAttributes[i], TDatabaseType::dbOracle);
        r += ")";
        if (t.Cascade) r += "\n   CASCADE";
    }
    return r;
}

namespace {

// Clears earlier pairings on both sides before setting new ones, so it can be run again. Target
// objects count as existing; a master object exists when a target object has its key.
template <class T>
void MatchList(std::vector<std::unique_ptr<T>>& m, std::vector<std::unique_ptr<T>>& t) {
    for (auto& o : t) {
        o->Counterpart = nullptr;
        o->Exists = true;
    }
    for (auto& o : m) {
        o->Counterpart = nullptr;
        // The search does not stop at a hit: with a repeated key the last target becomes the
        // counterpart, yet each one that matched is linked and so is not dropped as unmatched.
        for (auto& c : t)
            if (c->GetKey() == o->GetKey()) {
                o->Counterpart = c.get();
                c->Counterpart = o.get();
            }
        o->Exists = o->Counterpart != nullptr;
    }
}

template <class T>
void CreateObject(TIBSQLExec& exec, T& o) {
    exec.AddStatement({o.GetDDL(), StmtKind::Statement, {}, {}, act::Create, ot::None, o.Name});
    o.SetExists(true);
}

// The pair's master loses its Exists as well, because that flag tells whether the object is in the
// target.
template <class T>
void DropObject(TIBSQLExec& exec, T& o) {
    exec.AddStatement({o.DropText(), StmtKind::Statement, {}, {}, act::Drop, ot::None, o.Name});
    o.Exists = false;
    if (o.Counterpart) o.Counterpart->Exists = false;
}

// New objects first, then the changed pairs. An operator that gained HASHES keeps its key but
// differs in GetDDL, so it is dropped and created; equal texts queue nothing.
template <class T>
void CreateAndAlter(TIBSQLExec& exec, std::vector<std::unique_ptr<T>>& master) {
    for (auto& o : master)
        if (!o->Counterpart && !o->Exists) CreateObject(exec, *o);
    for (auto& o : master) {
        // MatchList links objects of one list type only, which makes the cast valid.
        auto* t = static_cast<T*>(o->Counterpart);
        if (!t || t->GetDDL() == o->GetDDL()) continue;
        DropObject(exec, *t);
        CreateObject(exec, *o);
    }
}

// Dropping clears Exists, so a second call queues nothing more.
template <class T>
void DropUnmatched(TIBSQLExec& exec, std::vector<std::unique_ptr<T>>& target) {
    for (auto& o : target)
        if (!o->Counterpart && o->Exists) DropObject(exec, *o);
}

}  // namespace

void MatchPGObjects(TPGObjects& master, TPGObjects& target) {
    MatchList(master.Conversions, target.Conversions);
    MatchList(master.Operators, target.Operators);
    MatchList(master.OperatorClasses, target.OperatorClasses);
}

// Operator classes come last because their text names operators, which must exist by then.
void PGPhasesBegin(TIBSQLExec& exec, TPGObjects& master, TPGObjects& target) {
    (void)target;
    CreateAndAlter(exec, master.Conversions);
    CreateAndAlter(exec, master.Operators);
    CreateAndAlter(exec, master.OperatorClasses);
}

// The reverse of the creation order: PostgreSQL refuses to drop an operator while a class still
// depends on it.
void PGPhasesEnd(TIBSQLExec& exec, TPGObjects& master, TPGObjects& target) {
    (void)master;
    DropUnmatched(exec, target.OperatorClasses);
    DropUnmatched(exec, target.Operators);
    DropUnmatched(exec, target.Conversions);
}

}  // namespace tarnwick::dbc
