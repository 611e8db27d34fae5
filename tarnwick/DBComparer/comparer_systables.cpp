// What a connected target below ODS 12 (Firebird 2.5 and older) cannot change by DDL: its servers
// have no ALTER ... SET/DROP NOT NULL, no collation, character set, BLOB or array-bound change,
// and the oldest no ALTER DOMAIN ... TYPE/SET DEFAULT; those differences are written into the
// system tables. Firebird 3 targets and script targets never get these forms.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/description.h"
#include "tarnwick/DBComparer/dump.h"

namespace tarnwick::dbc {

namespace {

// The RDB$FIELDS row behind a table's column.
std::string FieldSourceOf(const std::string& table, const std::string& field) {
    return "  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME=" +
           QuoteLiteral(field) + " AND RDB$RELATION_NAME=" + QuoteLiteral(table) + ")";
}

std::string RelationField(const std::string& table, const std::string& field) {
    return "WHERE RDB$FIELD_NAME=" + QuoteLiteral(field) + " AND RDB$RELATION_NAME=" + QuoteLiteral(table);
}

bool IsString(const TFldData& f) {
    return f.DataType == dt::Char || f.DataType == dt::VarChar || f.DataType == dt::CString;
}

// The same type but for the character set, the BLOB settings and the array bounds.
bool SameBaseType(const TFldData& a, const TFldData& b) {
    if (a.DataType != b.DataType || a.DataType == dt::Domain || a.DataType == dt::None) return false;
    if (IsString(a)) return a.CharLength == b.CharLength;
    if (a.DataType == dt::Numeric || a.DataType == dt::Decimal) return a.Precision == b.Precision && a.Scale == b.Scale;
    return true;
}

bool SameBounds(const TFldData& a, const TFldData& b) { return a.ArrayBounds == b.ArrayBounds; }

bool BoundsWritable(const TFldData& a, const TFldData& b) {
    return a.ArrayBounds.size() == b.ArrayBounds.size() && !a.ArrayBounds.empty();
}

std::string CharsetOrNone(const std::string& cs) { return cs.empty() ? "NONE" : cs; }

}  // namespace

bool TDBComparer::SysTableForms() const { return SysTableFormsTarget(DBStructureTarget->Objs); }

bool TDBComparer::SysTableType(const TFldData& from, const TFldData& to) const {
    if (!SysTableForms() || !SameBaseType(from, to)) return false;
    if (!SameBounds(from, to) && !BoundsWritable(from, to)) return false;
    return from.CharSet != to.CharSet || from.BlobSubType != to.BlobSubType || from.SegmentSize != to.SegmentSize ||
           !SameBounds(from, to);
}

void TDBComparer::SysColumnType(const TTblData& table, const TFldData& m, const TFldData& t) {
    const std::string& tn = table.Name;
    const std::string where = FieldSourceOf(tn, m.Name);
    auto add = [&](const std::string& text) { Add(text, ot::Field, act::Alter, m.Name); };
    if (CharsetOrNone(m.CharSet) != CharsetOrNone(t.CharSet) && (IsString(m) || m.DataType == dt::Blob)) {
        if (CharsetOrNone(m.CharSet) == "NONE")
            add("UPDATE RDB$FIELDS SET RDB$Character_Set_ID = NULL\n" + where);
        else
            add("UPDATE RDB$FIELDS SET RDB$Character_Set_ID =\n(Select C.Rdb$Character_Set_ID from Rdb$Character_Sets C\n"
                "where C.Rdb$Character_Set_Name=" + QuoteLiteral(m.CharSet) + ")\n" + where);
    }
    if (m.DataType == dt::Blob && m.BlobSubType != t.BlobSubType)
        add("UPDATE RDB$FIELDS SET RDB$FIELD_SUB_TYPE = " + std::to_string(m.BlobSubType) + "\n" + where);
    if (m.DataType == dt::Blob && m.SegmentSize != 0 && m.SegmentSize != t.SegmentSize)
        add("UPDATE RDB$FIELDS SET RDB$SEGMENT_LENGTH = " + std::to_string(m.SegmentSize) + "\n" + where);
    for (std::size_t i = 0; i < m.ArrayBounds.size() && i < t.ArrayBounds.size(); ++i)
        if (m.ArrayBounds[i] != t.ArrayBounds[i])
            add("update rdb$field_dimensions set rdb$lower_bound = " + std::to_string(m.ArrayBounds[i].first) +
                ", rdb$upper_bound = " + std::to_string(m.ArrayBounds[i].second) +
                "\nwhere rdb$field_name = (select rdb$field_source from rdb$relation_fields\nwhere rdb$relation_name = " +
                QuoteLiteral(tn) + " and rdb$field_name = " + QuoteLiteral(m.Name) + ")\nand rdb$dimension = " +
                std::to_string(i));
}

void TDBComparer::SysColumnCollation(const TTblData& table, const TFldData& m) {
    const std::string where = "  " + RelationField(table.Name, m.Name);
    if (m.Collation.empty()) {
        Add("UPDATE RDB$RELATION_FIELDS SET RDB$Collation_ID = Null\n" + where, ot::Field, act::Alter, m.Name);
        return;
    }
    const TFldData& base = Underlying(m, M());
    const std::string cs = !base.CharSet.empty() ? base.CharSet : CharsetOrNone(M().IBServerOptions.DBCharSet());
    Add("UPDATE RDB$RELATION_FIELDS SET RDB$Collation_ID =\n(Select C.Rdb$Collation_ID from Rdb$Collations C\n"
        "where C.Rdb$Collation_Name=" + QuoteLiteral(m.Collation) +
            "\n and C.Rdb$Character_Set_ID = (select Rdb$Character_Set_ID from Rdb$character_Sets where "
            "Rdb$character_set_name = " + QuoteLiteral(cs) + "))\n" + where,
        ot::Field, act::Alter, m.Name);
}

void TDBComparer::SysColumnNullFlag(const TTblData& table, const TFldData& m) {
    Add("UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = " + std::string(m.Nullable ? "NULL" : "1") + " " +
            RelationField(table.Name, m.Name),
        ot::Field, act::Alter, m.Name);
}

bool TDBComparer::SysColumnDefault(const TTblData& table, const TFldData& m) {
    // Firebird 2 (ODS 11) has ALTER COLUMN ... SET DEFAULT; older servers take the default of a
    // temporary domain.
    if (!SysTableForms() || T().IBServerOptions.DatabaseOptions.ODSMajor >= 11) return false;
    const TFldData& base = Underlying(m, M());
    std::string domain = "CREATE DOMAIN IBCXXX AS " + base.TypeText();
    if (!m.DefaultSource.empty()) domain += " DEFAULT " + m.DefaultSource;
    if (!base.Collation.empty()) domain += " COLLATE " + base.Collation;
    Add(domain, ot::Domain, act::Create, "IBCXXX");
    Add("UPDATE RDB$RELATION_FIELDS SET RDB$DEFAULT_SOURCE=\n(SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS where "
        "RDB$FIELD_NAME='IBCXXX'),\nRDB$DEFAULT_VALUE=\n(SELECT RDB$DEFAULT_VALUE FROM RDB$FIELDS where "
        "RDB$FIELD_NAME='IBCXXX')\n" + RelationField(table.Name, m.Name),
        ot::Field, act::Alter, m.Name);
    Add("DROP DOMAIN IBCXXX", ot::Domain, act::Drop, "IBCXXX");
    if (m.DataType != dt::Domain)
        Add("UPDATE RDB$FIELDS SET RDB$DEFAULT_VALUE = NULL,\nRDB$DEFAULT_SOURCE = '' WHERE RDB$FIELD_NAME =\n"
            "(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\nWHERE RDB$FIELD_NAME = " + QuoteLiteral(m.Name) +
                " AND RDB$RELATION_NAME = " + QuoteLiteral(table.Name) + ")",
            ot::Field, act::Alter, m.Name);
    return true;
}

// ---- domains -----------------------------------------------------------------------------------

bool TDBComparer::SysDomain(const TDmnData& d, const TDmnData& td) {
    if (!SysTableForms()) return false;
    const TFldData& m = *d.Field;
    const TFldData& t = *td.Field;
    const std::string name = QuoteLiteral(d.Name);
    const std::string q = d.GetQuotedName();
    const int ods = T().IBServerOptions.DatabaseOptions.ODSMajor;
    auto add = [&](const std::string& text) { Add(text, ot::Domain, act::Alter, d.Name); };
    // Each difference once.
    if (m.TypeText() != t.TypeText()) {
        if (SameBaseType(t, m) && (SameBounds(t, m) || BoundsWritable(t, m))) {
            if (CharsetOrNone(m.CharSet) != CharsetOrNone(t.CharSet)) {
                if (CharsetOrNone(m.CharSet) == "NONE")
                    add("Update Rdb$Fields set Rdb$Character_Set_ID = NULL\nwhere Rdb$Field_Name=" + name);
                else
                    add("Update Rdb$Fields set Rdb$Character_Set_ID =\n(Select C.Rdb$Character_Set_ID from "
                        "Rdb$Character_Sets C\nwhere C.Rdb$Character_Set_Name=" + QuoteLiteral(m.CharSet) +
                        ")\nwhere Rdb$Field_Name=" + name);
            }
            if (m.DataType == dt::Blob && m.BlobSubType != t.BlobSubType)
                add("Update Rdb$Fields set RDB$FIELD_SUB_TYPE = " + std::to_string(m.BlobSubType) +
                    "\nwhere Rdb$Field_Name=" + name);
            if (m.DataType == dt::Blob && m.SegmentSize != t.SegmentSize)
                add("Update Rdb$Fields set RDB$SEGMENT_LENGTH = " + std::to_string(m.SegmentSize) +
                    "\nwhere Rdb$Field_Name=" + name);
            for (std::size_t i = 0; i < m.ArrayBounds.size() && i < t.ArrayBounds.size(); ++i)
                if (m.ArrayBounds[i] != t.ArrayBounds[i])
                    add("update rdb$field_dimensions set rdb$lower_bound = " + std::to_string(m.ArrayBounds[i].first) +
                        ", rdb$upper_bound = " + std::to_string(m.ArrayBounds[i].second) + "\nwhere rdb$field_name = " +
                        name + "\nand rdb$dimension = " + std::to_string(i));
        } else if (ods < 10) {
            // InterBase 5 and older: no ALTER DOMAIN ... TYPE.
            std::string why;
            if (!TypeChangeAllowed(t, m, why)) {
                NotSupported("Domain " + q + ": " + why + " (" + t.TypeText() + " -> " + m.TypeText() + ")");
            } else if (m.DataType == t.DataType && (m.DataType == dt::Numeric || m.DataType == dt::Decimal)) {
                if (m.Scale != t.Scale)
                    add("UPDATE RDB$FIELDS SET RDB$FIELD_SCALE = " + std::to_string(-m.Scale) +
                        "\n  WHERE RDB$FIELD_NAME = " + name);
                if (m.Precision != t.Precision)
                    add("UPDATE RDB$FIELDS SET RDB$FIELD_PRECISION = " + std::to_string(m.Precision) +
                        "\n  WHERE RDB$FIELD_NAME = " + name);
            } else if (IsString(m) && m.DataType == t.DataType) {
                add("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=" + std::to_string(m.ByteLength) +
                    ", RDB$CHARACTER_LENGTH=" + std::to_string(m.CharLength) + "\n  WHERE RDB$FIELD_NAME=" + name);
            } else {
                NotSupported("Domain " + q + ": type (" + t.TypeText() + " -> " + m.TypeText() + ")");
            }
        } else {
            std::string why;
            if (TypeChangeAllowed(t, m, why)) add("ALTER DOMAIN " + q + " TYPE " + m.TypeText());
            else NotSupported("Domain " + q + ": " + why + " (" + t.TypeText() + " -> " + m.TypeText() + ")");
        }
    }
    if (m.Collation != t.Collation)
        add(m.Collation.empty()
                ? "Update Rdb$Fields set Rdb$Collation_ID = NULL\nwhere Rdb$Field_Name = " + name
                : "Update Rdb$Fields set Rdb$Collation_ID =\n(Select C.Rdb$Collation_ID from Rdb$Collations C\n"
                  "where C.Rdb$Collation_Name=" + QuoteLiteral(m.Collation) + ")\nwhere Rdb$Field_Name=" + name);
    // A temporary domain IBC$TEMP carries a check or default the oldest servers cannot alter.
    auto viaTemp = [&](const std::string& columns) {
        std::string text = "CREATE DOMAIN IBC$TEMP AS " + m.TypeText();
        if (!m.DefaultSource.empty()) text += " DEFAULT " + m.DefaultSource;
        if (!d.CheckSource.empty()) text += " CHECK " + d.CheckSource;
        Add(text, ot::Domain, act::Create, "IBC$TEMP");
        add(columns + "\nwhere RDB$FIELD_NAME=" + name);
        Add("DROP DOMAIN IBC$TEMP", ot::Domain, act::Drop, "IBC$TEMP");
    };
    if (NormalizeSpace(d.CheckSource) != NormalizeSpace(td.CheckSource)) {
        Comment("/* Alter Domain: " + q + " - Check(...) */");
        if (ods < 10)
            viaTemp("Update RDB$Fields set Rdb$Validation_Source =\n(Select Rdb$Validation_Source from Rdb$Fields where "
                    "Rdb$Field_Name='IBC$TEMP'),\nRdb$Validation_BLR =\n(Select Rdb$Validation_BLR from Rdb$Fields "
                    "where Rdb$Field_Name='IBC$TEMP')");
        else {
            if (!td.CheckSource.empty()) add("ALTER DOMAIN " + q + " DROP CONSTRAINT");
            if (!d.CheckSource.empty()) add("ALTER DOMAIN " + q + " ADD CHECK " + d.CheckSource);
        }
    }
    if (m.DefaultSource != t.DefaultSource) {
        if (ods < 10)
            viaTemp("Update RDB$Fields set Rdb$Default_Source =\n(Select Rdb$Default_Source from Rdb$Fields where "
                    "Rdb$Field_Name='IBC$TEMP'),\nRdb$Default_Value =\n(Select Rdb$Default_Value from Rdb$Fields "
                    "where Rdb$Field_Name='IBC$TEMP')");
        else
            add(m.DefaultSource.empty() ? "ALTER DOMAIN " + q + " DROP DEFAULT"
                                        : "ALTER DOMAIN " + q + " SET DEFAULT " + m.DefaultSource);
    }
    if (m.Nullable != t.Nullable)
        add("Update Rdb$Fields set Rdb$Null_Flag = " + std::string(m.Nullable ? "NULL" : "1") +
            "\nwhere Rdb$Field_Name=" + name);
    return true;
}

}  // namespace tarnwick::dbc
