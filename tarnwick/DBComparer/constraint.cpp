/*
 * Builds the SQL text of a table constraint and the key that matches it with its like in another
 * database. ConstraintText writes the clause, GetDDL puts it into an ALTER TABLE statement or
 * passes to the other servers' text, and GetKey falls back on that statement when the constraint
 * has no name. The quoting of names goes through the container, so a change of its flags changes
 * these texts too.
 */
#include "tarnwick/DBComparer/constraint.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

const char* RuleWord(int rule) {
    switch (rule) {
        case 1: return "RESTRICT";
        case 2: return "CASCADE";
        case 3: return "SET DEFAULT";
        case 4: return "SET NULL";
        case 5: return "NO ACTION";
        default: return nullptr;
    }
}

void TCtrData::SetKind(Kind k) {
    kind_ = k;
    switch (k) {
        case PrimaryKey: ObjectKind = ok::PrimaryKey; break;
        case Unique: ObjectKind = ok::Unique; break;
        case ForeignKey: ObjectKind = ok::ForeignKey; break;
        case Check: ObjectKind = ok::Check; break;
        case Default: ObjectKind = ok::CtrDefault; break;
        case References: ObjectKind = ok::References; break;
        default: break;  // a NOT NULL constraint keeps its code
    }
}

std::string TCtrData::ColumnList(const TDbObj& quoter, const std::vector<std::string>& cols) {
    std::string r = "(";
    for (std::size_t i = 0; i < cols.size(); ++i) r += (i ? ", " : "") + quoter.QuoteName(cols[i]);
    return r + ")";
}

std::string TCtrData::ConstraintText() const {
    std::string r;
    if (!Name.empty()) r = "CONSTRAINT " + GetQuotedName() + " ";
    std::string usingText;
    if (!IndexName.empty()) usingText = (DescIndex ? " USING DESC INDEX " : " USING INDEX ") + QuoteName(IndexName);
    switch (kind_) {
        case PrimaryKey: return r + "PRIMARY KEY " + ColumnList(*this, Columns) + usingText;
        case Unique: return r + "UNIQUE " + ColumnList(*this, Columns) + usingText;
        case Check:
            // A stored check text brings its own CHECK word, so the word is added just for Source.
            return r + (AsWritten(SourceAsWritten) ? EndLine(SourceAsWritten) : "CHECK " + Source);
        case ForeignKey: break;
        default: return OtherConstraintText(*this);
    }
    r += "FOREIGN KEY " + ColumnList(*this, Columns) + " REFERENCES " + QuoteName(RefTable);
    if (!RefColumns.empty()) r += " " + ColumnList(*this, RefColumns);
    const int ods = Objs ? Objs->GetTargetODSMajor() : 0;
    // An unknown ODS (0, also without a container) counts as new enough, so the rules are left out
    // for versions 1 to 8 alone.
    if (ods == 0 || ods >= 9) {
        if (const char* w = RuleWord(UpdateRule)) r += std::string(" ON UPDATE ") + w;
        if (const char* w = RuleWord(DeleteRule)) r += std::string(" ON DELETE ") + w;
    }
    return r + usingText;
}

std::string TCtrData::GetDDL() const {
    if (const TDatabaseType k = GetDatabaseType(); k != TDatabaseType::dbInterBase && k != TDatabaseType::dbAbstract)
        return OtherConstraintCreateText(*this);
    return "ALTER TABLE " + QuoteName(TableName) + " ADD " + ConstraintText();
}

std::string TCtrData::GetKey() const {
    if (!Name.empty()) return Name;
    std::string key;
    if (!Objs) {
        key = GetDDL();
    } else {
        // QuoteName reads this flag for the whole container, so the caller's value is put back
        // once the text is built.
        const bool bare = Objs->BareNames;
        Objs->BareNames = true;
        key = GetDDL();
        Objs->BareNames = bare;
    }
    // The first of several alike has Occurrence 0 and keeps the plain key; the second ends in "#1"
    // on a line of its own, so the two don't collide.
    return Occurrence ? key + "\n#" + std::to_string(Occurrence) : key;
}

}  // namespace tarnwick::dbc
