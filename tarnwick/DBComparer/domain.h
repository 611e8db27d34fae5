#pragma once
// A domain: its inner definition and its CHECK.
#include <memory>
#include <string>

#include "tarnwick/DBComparer/field.h"
#include "tarnwick/DBComparer/stored_clause.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

struct TOracleObjectType;
struct TPGTypeOptions;

class TDmnData : public TDbObj {
public:
    explicit TDmnData(TObjs* objs) : TDbObj(objs, ok::Domain), Field(std::make_unique<TFldData>(objs)) {
        Field->Parent = this;
    }
    std::unique_ptr<TFldData> Field;
    std::string CheckSource;  // "(VALUE ...)" with its parentheses, without CHECK and comments around
    std::string CheckAsWritten;  // "check(value > 0)" as the database stores it, when known
    bool WithoutCheck = false;   // GetDDL leaves the check out (added later by ALTER DOMAIN)
    // " CHECK (...)", or the stored clause while the structure writes texts as written.
    std::string CheckClause() const {
        return EndLine(AsWritten(CheckAsWritten) ? " " + CheckAsWritten : " CHECK " + CheckSource);
    }
    // The other kinds' user types: MS SQL's base type ("XML SCHEMA COLLECTION" for a collection,
    // whose schema text is XmlSchemaText) and CREATE TYPE ... FROM; an Oracle object type; a
    // PostgreSQL base type.
    std::string BaseTypeText, XmlSchemaText;
    bool DerivedType = false;
    std::shared_ptr<const TOracleObjectType> OracleType;
    std::shared_ptr<const TPGTypeOptions> PGType;
    bool IsXmlSchemaCollection() const { return BaseTypeText == "XML SCHEMA COLLECTION"; }

    std::string GetDDL() const override {
        std::string r = "CREATE DOMAIN " + GetQuotedName() + " AS " + Field->TypeText();
        std::string check = CheckSource.empty() || WithoutCheck ? std::string() : CheckClause();
        if (!Field->DefaultSource.empty()) {
            r += Field->DefaultClause();
            // Comments between the default and the check are stored in both: written once.
            if (const std::size_t shared = SharedLeadingComments(r, check)) {
                r = EndLine(TrimRight(r) + check.substr(shared));
                check.clear();
            }
        }
        if (!Field->Nullable) r += " NOT NULL";
        r += check;
        if (!Field->Collation.empty()) r += " COLLATE " + Field->Collation;
        return r;
    }
};

}  // namespace tarnwick::dbc
