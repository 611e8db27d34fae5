// What a connected target below ODS 12 (Firebird 2.5 and older) cannot change in a domain by DDL:
// its servers have no ALTER DOMAIN ... SET/DROP NOT NULL, no collation, character set, BLOB or
// array-bound change, and the oldest no ALTER DOMAIN ... TYPE/SET DEFAULT; those differences (and a
// string made shorter, where the data type conversion is allowed) are written into the system tables (a column's: comparer_systables_convert.cpp). Firebird 3 targets
// and script targets never get these forms.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/description.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/systables_texts.h"

namespace tarnwick::dbc {

namespace {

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

// A string domain made shorter: its DDL refuses it, its row takes the new lengths (what no longer
// fits is the user's to mind, who allowed the conversion).
bool Shortened(const TFldData& from, const TFldData& to) {
    return IsString(to) && to.DataType == from.DataType && to.CharLength < from.CharLength &&
           CharsetOrNone(to.CharSet) == CharsetOrNone(from.CharSet) && SameBounds(from, to);
}

}  // namespace

bool TDBComparer::SysTableForms() const { return SysTableFormsTarget(DBStructureTarget->Objs); }

bool TDBComparer::SysTableType(const TFldData& from, const TFldData& to) const {
    if (!SysTableForms()) return false;
    if (IBServerOptions.IBCompareOptions.AllowDataTypeConversion && Shortened(from, to)) return true;
    if (!SameBaseType(from, to)) return false;
    if (!SameBounds(from, to) && !BoundsWritable(from, to)) return false;
    return from.CharSet != to.CharSet || from.BlobSubType != to.BlobSubType || from.SegmentSize != to.SegmentSize ||
           !SameBounds(from, to);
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
    auto length = [&] {
        add("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=" + std::to_string(m.ByteLength) +
            ", RDB$CHARACTER_LENGTH=" + std::to_string(m.CharLength) + "\n  WHERE RDB$FIELD_NAME=" + name);
    };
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
        } else if (IBServerOptions.IBCompareOptions.AllowDataTypeConversion && Shortened(t, m)) {
            length();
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
                length();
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
