/*
 * Builds a table's CREATE TABLE text. For InterBase/Firebird and the abstract kind it is put
 * together here, with each column's part from the field's own GetDDL; any other kind goes whole to
 * OtherTableCreateText.
 */
#include "tarnwick/DBComparer/table.h"

#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

std::string TTblData::GetDDL() const {
    if (const TDatabaseType k = GetDatabaseType(); k != TDatabaseType::dbInterBase && k != TDatabaseType::dbAbstract)
        return OtherTableCreateText(*this);
    std::string r = GlobalTemporary ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ";
    r += GetQuotedName();
    if (!ExternalFile.empty()) r += " EXTERNAL FILE " + QuoteLiteral(ExternalFile);
    r += " (";
    bool first = true;
    for (const auto& f : Fields.Items()) {
        // first is cleared only after a column is written, so a computed column skipped at the
        // start leaves no stray comma.
        if (WithoutComputed && f->IsComputed()) continue;
        r += first ? "\n    " : ",\n    ";
        r += f->GetDDL();
        first = false;
    }
    r += ")";
    if (OnCommit == 1) r += " ON COMMIT DELETE ROWS";
    if (OnCommit == 2) r += " ON COMMIT PRESERVE ROWS";
    return r;
}

}  // namespace tarnwick::dbc
