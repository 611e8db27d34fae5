// How the model's database objects read in Firebird DDL.
#include "tarnwick/CASE/db_objects.h"
#include "tarnwick/CASE/model_stream.h"

#include "fbapi/statement.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/firebird_words.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/text_routines.h"

#include <cstdlib>

namespace tarnwick::model {

namespace {

constexpr const char* kCRLF = "\r\n";

bool PlainUpper(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'; }
bool PlainAny(unsigned char c) { return PlainUpper(c) || (c >= 'a' && c <= 'z'); }

bool IsAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string HexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

std::string JoinNames(const std::vector<std::string>& names, NameStyle style) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ", ";
        out += FormatModelIdentifier(n, style);
    }
    return out;
}

}  // namespace

std::string FormatModelIdentifier(const std::string& name, NameStyle style) {
    const bool upperCaseNames = style.upperCase;
    bool quote = false;
    for (unsigned char c : name)
        if (!PlainUpper(c)) quote = true;
    if (quote && upperCaseNames) {
        quote = false;
        for (unsigned char c : name)
            if (!PlainAny(c)) quote = true;
    }
    // A plain name begins with a letter: 1ABC, _X and $Y stand in SQL only in quotes.
    const unsigned char first = name.empty() ? 'A' : static_cast<unsigned char>(name[0]);
    if ((first < 'A' || first > 'Z') && (!upperCaseNames || first < 'a' || first > 'z')) quote = true;
    // Dialect 1 has no quoted names: a word of the language stands bare there (isql-fb -x writes it so).
    if (!quote && !style.dialect1) quote = SameText(name, "TYPE") || IsFirebirdReserved(name);
    return quote ? QuoteIdentifier(name) : UpperCase(name);
}

std::string FieldTypeText(int typeCode, int size, int subType, int precision, int scale) {
    const auto numeric = [&](const char* word) -> std::string {
        int p = precision;
        if (p == 0) p = size == 4 ? 9 : size == 8 ? 15 : 0;
        // a storage size that gives no precision: the scale alone cannot make a valid type,
        // so the widest precision stands for it
        if (p == 0) p = 18;
        return std::string(word) + "(" + std::to_string(p) + "," + std::to_string(std::abs(scale)) + ")";
    };
    switch (typeCode) {
    case 1: return "SMALLINT";
    case 2: return "INTEGER";
    case 3: return "FLOAT";
    case 4: return "DATE";
    case 5: return "TIME";
    case 6: return "CHAR(" + std::to_string(size) + ")";
    case 7: return "DOUBLE PRECISION";
    case 8: return "TIMESTAMP";
    case 9: return "VARCHAR(" + std::to_string(size) + ")";
    case 10: {
        std::string t = "BLOB SUB_TYPE " + std::to_string(subType);
        if (size > 0) t += " SEGMENT SIZE " + std::to_string(size);
        return t;
    }
    case 11: return numeric("NUMERIC");
    case 12: return numeric("DECIMAL");
    case 14: return "BIGINT";
    case 15: return "BOOLEAN";
    case 16: return "__MONEY(" + std::to_string(scale) + ")";
    case 17: return "__NMONEY(" + std::to_string(scale) + ")";
    default: return "UNKNOWN";
    }
}

std::string QuoteLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string EndLineComment(const std::string& text) { return EndsInLineComment(text) ? text + kCRLF : text; }

std::string TriggerTypeText(int typeCode) {
    switch (typeCode) {
    case 0: return "BEFORE INSERT";
    case 1: return "AFTER INSERT";
    case 2: return "BEFORE UPDATE";
    case 3: return "AFTER UPDATE";
    case 4: return "BEFORE DELETE";
    case 5: return "AFTER DELETE";
    case 16: return "BEFORE INSERT OR UPDATE";
    case 17: return "AFTER INSERT OR UPDATE";
    case 24: return "BEFORE INSERT OR DELETE";
    case 25: return "AFTER INSERT OR DELETE";
    case 26: return "BEFORE UPDATE OR DELETE";
    case 27: return "AFTER UPDATE OR DELETE";
    case 112: return "BEFORE INSERT OR UPDATE OR DELETE";
    case 113: return "AFTER INSERT OR UPDATE OR DELETE";
    default: return {};
    }
}

// Firebird keeps a computed field's type: the declared one, else the expression's. Written back,
// the field keeps it; left out, the expression would give its own (INTEGER becoming NUMERIC(18,1)).
// A field with a collation took its type from the expression (a declared type takes no COLLATE, and
// gets its set's default): left out, the expression gives it again, collation and all.
std::string TCField::ComputedTypeText() const {
    if (!Domain.empty() || !Collation.empty() || FieldTypeText(TypeCode, Size, SubType, Precision, Scale) == "UNKNOWN")
        return {};
    return GetTypeText() + (CharacterSet.empty() ? "" : " CHARACTER SET " + CharacterSet);
}

std::string TCField::GetDefinition() const {
    std::string t = GetFormattedName();
    if (!ComputedBy.empty()) {
        const std::string type = ComputedTypeText();
        return t + (type.empty() ? "" : " " + type) + " COMPUTED BY (" + EndLineComment(ComputedBy) + ")";
    }
    t += " " + (Domain.empty() ? GetTypeText() : FormatModelIdentifier(Domain, Names));
    if (Domain.empty() && !CharacterSet.empty()) t += " CHARACTER SET " + CharacterSet;
    if (!DefaultValue.empty()) t += " DEFAULT " + EndLineComment(DefaultValue);
    if (NotNull) t += " NOT NULL";
    if (!Check.empty()) t += " CHECK (" + EndLineComment(Check) + ")";
    if (!Collation.empty()) t += " COLLATE " + Collation;
    return EndLineComment(t);
}

std::string GetDefinitionList(const TCFields& fields) {
    std::string out;
    for (const auto& f : fields.items) {
        if (!f->Generate) continue;
        if (!out.empty()) out += kCRLF;
        out += "    " + f->GetDefinition() + ",";
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::string TCDomain::GetCreateDDL(bool withCheck) const {
    std::string t = "CREATE DOMAIN " + GetFormattedName() + " AS " + kCRLF + GetTypeText();
    if (!CharacterSet.empty()) t += " CHARACTER SET " + CharacterSet;
    if (!DefaultValue.empty()) t += std::string(kCRLF) + "DEFAULT " + DefaultValue;
    if (NotNull) t += std::string(kCRLF) + "NOT NULL";
    if (withCheck && !Trim(Check).empty()) t += std::string(kCRLF) + "CHECK (" + EndLineComment(Trim(Check)) + ")";
    if (TypeCode != 10 && !Collation.empty() && Collation != "NONE") t += std::string(kCRLF) + "COLLATE " + Collation;
    return EndLineComment(t);
}

std::string TCDomain::GetAddCheckDDL() const {
    return "ALTER DOMAIN " + GetFormattedName() + " ADD CHECK (" + EndLineComment(Trim(Check)) + ")";
}

std::string TCKey::GetFieldList() const { return JoinNames(Fields, Names); }
std::string TCKey::GetRefFieldList() const { return JoinNames(RefFields, Names); }

std::string TCKey::GetDefinition() const {
    std::string a;
    if (Kind == 1) {
        // 4, NO ACTION, differs from no rule (RESTRICT) only in name, which the catalog keeps.
        static const char* kDelete[] = {"", "ON DELETE CASCADE", "ON DELETE SET NULL", "ON DELETE SET DEFAULT",
                                        "ON DELETE NO ACTION"};
        static const char* kUpdate[] = {"", " ON UPDATE CASCADE", " ON UPDATE SET NULL", " ON UPDATE SET DEFAULT",
                                        " ON UPDATE NO ACTION"};
        if (OnDelete >= 1 && OnDelete <= 4) a += kDelete[OnDelete];
        if (OnUpdate >= 1 && OnUpdate <= 4) a += kUpdate[OnUpdate];
        if (!a.empty()) a = " " + Trim(a);
    }
    std::string c;
    if (!Trim(Name).empty() && Name.compare(0, 6, "INTEG_") != 0) c = "CONSTRAINT " + GetFormattedName() + " ";
    switch (Kind) {
    case 0: return c + "PRIMARY KEY (" + GetFieldList() + ")";
    case 1:
        return c + "FOREIGN KEY (" + GetFieldList() + ") REFERENCES " + FormatModelIdentifier(RefTable, Names) +
               " (" + GetRefFieldList() + ")" + a;
    case 2: return c + "UNIQUE (" + GetFieldList() + ")";
    default: return c;
    }
}

std::string TCIndex::GetFieldList() const { return JoinNames(Fields, Names); }

// A check without a name gets none: Firebird names it itself.
std::string TCCheck::GetDefinition() const {
    if (Trim(Name).empty()) return "CHECK (" + EndLineComment(Expression) + ")";
    return "CONSTRAINT " + Name + " CHECK (" + EndLineComment(Expression) + ")";
}

std::string TCTrigger::GetCreateDDL() const {
    std::string t = "CREATE TRIGGER " + GetFormattedName() + " FOR " + FormatModelIdentifier(TableName, Names) +
                     kCRLF + (Active ? "ACTIVE " : "INACTIVE ") + TriggerTypeText(TypeCode) + " POSITION " +
                     std::to_string(Position) + kCRLF;
    // Firebird keeps a comment written before AS at the head of the source
    if (UpperCase(Trim(RemoveSQLComments(Body, true))).compare(0, 2, "AS") != 0) t += std::string("AS") + kCRLF;
    return t + Body;
}

std::string TCException::GetCreateDDL(int charSet) const {
    const std::string head = "CREATE EXCEPTION " + GetFormattedName() + " ";
    const int set = charSet ? FirebirdCharsetOfModel(charSet) : -1;
    if (set > 0 && !IsAscii(Message)) {
        try {
            // A script is UTF-8: a hexadecimal literal keeps the 8-bit bytes whatever its connection.
            return head + "_" + fbapi::charsetName(set) + " x'" + HexBytes(RecodeCharset(Message, kCharsetUtf8, set)) +
                   "'";
        } catch (const CharsetError&) {
            // a character the set lacks: the text as it stands
        }
    }
    return head + QuoteLiteral(Message);
}

}  // namespace tarnwick::model
