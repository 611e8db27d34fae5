// What a server below Firebird 3 cannot change in a domain by DDL: it has no ALTER DOMAIN ...
// SET/DROP NOT NULL, no collation, character set, BLOB or array-bound change, InterBase 4 to 6 no
// ALTER DOMAIN ... DROP CONSTRAINT and InterBase 4 and 5 no ALTER DOMAIN ... TYPE/SET DEFAULT; those
// differences (and a string made shorter, where the data type conversion is allowed) are written
// into the system tables, each noted in SystemTableNotes (a column's: comparer_systables_convert.cpp).
// Firebird 3 refuses writes to its system tables: its targets never get these forms.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/description.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/systables_texts.h"
#include "tarnwick/DBComparer/target_server.h"

namespace tarnwick::dbc {

namespace {

// The same type but for the character set, the BLOB settings and the array bounds.
bool SameBaseType(const TFldData& a, const TFldData& b) {
    // A field typed by a domain, or with no type, never passes, even against an equal one, so such
    // fields stay off the row updates that need an equal base.
    if (a.DataType != b.DataType || a.DataType == dt::Domain || a.DataType == dt::None) return false;
    // VARCHAR(20) against VARCHAR(30) is a change of type here, while a mere difference of
    // character set still counts as the same base.
    if (IsString(a)) return a.CharLength == b.CharLength;
    if (a.DataType == dt::Numeric || a.DataType == dt::Decimal) return a.Precision == b.Precision && a.Scale == b.Scale;
    return true;
}

bool SameBounds(const TFldData& a, const TFldData& b) { return a.ArrayBounds == b.ArrayBounds; }

bool IsDated(const TFldData& f) {
    return f.DataType == dt::Date || f.DataType == dt::Time || f.DataType == dt::Timestamp;
}

// RDB$FIELD_TYPE of a date, a time or a timestamp.
int DatedCode(const TFldData& f) { return f.DataType == dt::Date ? 12 : f.DataType == dt::Time ? 13 : 35; }

// Each dimension has a row of its own and the updates only change rows, so the count must match:
// [1:10] to [0:5] can be written, [1:10] to [1:10,1:3] cannot.
bool BoundsWritable(const TFldData& a, const TFldData& b) {
    return a.ArrayBounds.size() == b.ArrayBounds.size() && !a.ArrayBounds.empty();
}

// A string domain made shorter: its DDL refuses it, its row takes the new lengths (what no longer
// fits is the user's to mind, who allowed the conversion).
bool Shortened(const TFldData& from, const TFldData& to) {
    // VARCHAR(50) to VARCHAR(20) passes; CHAR(50) to VARCHAR(20) does not, because the kind
    // changes too, nor does a shortening that also changes the character set or the bounds.
    return IsString(to) && to.DataType == from.DataType && to.CharLength < from.CharLength &&
           CharsetOrNone(to.CharSet) == CharsetOrNone(from.CharSet) && SameBounds(from, to);
}

}  // namespace

bool TDBComparer::SysTableForms() const { return SysTableFormsTarget(DBStructureTarget->Objs); }

// Tells whether a type difference is one for the system tables; it writes nothing itself. Equal
// types give false.
bool TDBComparer::SysTableType(const TFldData& from, const TFldData& to) const {
    if (!SysTableForms()) return false;
    // This must come before SameBaseType, which rejects strings of different length and would turn
    // every shortening away.
    if (IBServerOptions.IBCompareOptions.AllowDataTypeConversion && Shortened(from, to)) return true;
    if (!SameBaseType(from, to)) return false;
    if (!SameBounds(from, to) && !BoundsWritable(from, to)) return false;
    return from.CharSet != to.CharSet || from.BlobSubType != to.BlobSubType || from.SegmentSize != to.SegmentSize ||
           !SameBounds(from, to);
}

std::string TDBComparer::Definition(const TDmnData& d) {
    const std::string ddl = d.GetDDL();
    // Cuts the fixed head off, so CREATE DOMAIN D1 AS INTEGER gives INTEGER. A text that does not
    // begin with exactly this head is returned whole.
    const std::string head = "CREATE DOMAIN " + d.GetQuotedName() + " AS ";
    return ddl.compare(0, head.size(), head) == 0 ? ddl.substr(head.size()) : ddl;
}

// ---- domains -----------------------------------------------------------------------------------

bool TDBComparer::SysDomain(const TDmnData& d, const TDmnData& td) {
    // False means that the target takes no system-table forms and nothing was written. True means
    // the domain was dealt with here, even if a difference was only reported as not supported or
    // none was found.
    if (!SysTableForms()) return false;
    const TFldData& m = *d.Field;
    const TFldData& t = *td.Field;
    // The literal is for comparing names in the WHERE clauses, the quoted identifier for DDL and
    // messages; they cannot be swapped.
    const std::string name = QuoteLiteral(d.Name);
    const std::string q = d.GetQuotedName();
    const TIBSQLServerVersionType server = TargetServer(T());
    // Each system-table update is noted for the one who reads the conversions.
    auto add = [&](const std::string& text, const char* note = nullptr) {
        // Without a note the statement is ordinary DDL and stays out of SystemTableNotes.
        Add(text, ot::Domain, act::Alter, d.Name);
        if (note) SystemTableNotes.Add("Domain " + q + note, text);
    };
    // RDB$FIELD_LENGTH counts bytes and RDB$CHARACTER_LENGTH characters, so both are written
    // together and stay in step in a multi-byte character set.
    auto length = [&] {
        add("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=" + std::to_string(m.ByteLength) +
                ", RDB$CHARACTER_LENGTH=" + std::to_string(m.CharLength) + "\n  WHERE RDB$FIELD_NAME=" + name,
            ": character length alter");
    };
    // When true, the type step is skipped and the character set, BLOB and bounds steps do the
    // work; when false, those three are skipped. The collation, check, default and null steps do
    // not depend on it.
    const bool baseSame = SameBaseType(t, m) && (SameBounds(t, m) || BoundsWritable(t, m));
    // The type and length; what the rows below change is left to them.
    if (m.TypeText() != t.TypeText() && !baseSame) {
        // Asked before the server version, since an allowed shortening goes through the row on
        // every target that gets this far.
        if (IBServerOptions.IBCompareOptions.AllowDataTypeConversion && Shortened(t, m)) {
            length();
        } else if (BeforeInterBase6(server)) {
            // InterBase 4 and 5: no ALTER DOMAIN ... TYPE.
            std::string why;
            // Only dialect 3 has separate date, time and timestamp types; in dialect 1 a DATE is
            // itself a timestamp.
            const bool dated = IBServerOptions.SQLDialect == 3 && IsDated(m) && IsDated(t);
            // DATE to TIMESTAMP loses nothing and needs no permission. TIMESTAMP to DATE would
            // lose the time of day, so it needs the data type conversion to be allowed.
            if (dated && (IBServerOptions.IBCompareOptions.AllowDataTypeConversion ||
                          (t.DataType == dt::Date && m.DataType == dt::Timestamp))) {
                add("UPDATE RDB$FIELDS SET RDB$FIELD_TYPE=" + std::to_string(DatedCode(m)) +
                        "\n  WHERE RDB$FIELD_NAME = " + name,
                    ": Date/Time/TimeStamp conversion");
            } else if (!TypeChangeAllowed(t, m, why)) {
                NotSupported("Domain " + q + ": " + (dated ? "a date or time conversion that may lose data" : why) +
                             " (" + t.TypeText() + " -> " + m.TypeText() + ")");
            } else if (m.DataType == t.DataType && (m.DataType == dt::Numeric || m.DataType == dt::Decimal)) {
                if (m.Scale != t.Scale) {
                    Comment("/* Alter Domain: " + q + " - scale conversion */");
                    // The system tables keep the scale negated: NUMERIC(9,2) has RDB$FIELD_SCALE
                    // -2.
                    add("UPDATE RDB$FIELDS SET RDB$FIELD_SCALE = " + std::to_string(-m.Scale) +
                            "\n  WHERE RDB$FIELD_NAME = " + name,
                        ": Scale conversion");
                }
                if (m.Precision != t.Precision) {
                    Comment("/* Alter Domain: " + q + " - precision conversion */");
                    add("UPDATE RDB$FIELDS SET RDB$FIELD_PRECISION = " + std::to_string(m.Precision) +
                            "\n  WHERE RDB$FIELD_NAME = " + name,
                        ": Precision conversion");
                }
            } else if (IsString(m) && m.DataType == t.DataType) {
                length();
            } else {
                // What is left is a change between kinds, such as INTEGER to VARCHAR, for which no
                // row update is offered here; it is reported and not written.
                NotSupported("Domain " + q + ": type (" + t.TypeText() + " -> " + m.TypeText() + ")");
            }
        } else {
            std::string why;
            if (TypeChangeAllowed(t, m, why)) {
                const std::string text = "ALTER DOMAIN " + q + " TYPE " + m.TypeText();
                // Added without a note, because the note below also shows the old definition and
                // would otherwise be recorded twice.
                add(text);
                SystemTableNotes.Add("Domain " + q + ": DataType conversion " + Definition(td) + " -> " + m.TypeText(), text);
            } else {
                NotSupported("Domain " + q + ": " + why + " (" + t.TypeText() + " -> " + m.TypeText() + ")");
            }
        }
    }
    if (baseSame && CharsetOrNone(m.CharSet) != CharsetOrNone(t.CharSet)) {
        // NONE is stored as a null id. Any other name is looked up by the server when the script
        // runs, so no ids need to be known here.
        if (CharsetOrNone(m.CharSet) == "NONE")
            add("Update Rdb$Fields set Rdb$Character_Set_ID = NULL\nwhere Rdb$Field_Name=" + name, ": CharSet difference");
        else
            add("Update Rdb$Fields set Rdb$Character_Set_ID =\n(Select C.Rdb$Character_Set_ID from "
                "Rdb$Character_Sets C\nwhere C.Rdb$Character_Set_Name=" + QuoteLiteral(m.CharSet) +
                    ")\nwhere Rdb$Field_Name=" + name,
                ": CharSet difference");
    }
    // Not tied to baseSame: a collation difference is written even where the type was changed
    // above.
    if (m.Collation != t.Collation)
        add(m.Collation.empty()
                ? "Update Rdb$Fields set Rdb$Collation_ID = NULL\nwhere Rdb$Field_Name = " + name
                : "Update Rdb$Fields set Rdb$Collation_ID =\n(Select C.Rdb$Collation_ID from Rdb$Collations C\n"
                  "where C.Rdb$Collation_Name=" + QuoteLiteral(m.Collation) + ")\nwhere Rdb$Field_Name=" + name,
            ": Collation difference");
    if (baseSame && m.DataType == dt::Blob) {
        if (m.BlobSubType != t.BlobSubType)
            add("Update Rdb$Fields set RDB$FIELD_SUB_TYPE = " + std::to_string(m.BlobSubType) +
                    "\nwhere Rdb$Field_Name=" + name,
                ": Blob SUB_TYPE difference");
        if (m.SegmentSize != t.SegmentSize)
            add("Update Rdb$Fields set RDB$SEGMENT_LENGTH = " + std::to_string(m.SegmentSize) +
                    "\nwhere Rdb$Field_Name=" + name,
                ": Blob SEGMENT SIZE difference");
    }
    // Dimensions are numbered from 0. Going from [1:10,1:5] to [1:10,0:5] writes one update, for
    // dimension 1, with bounds 0 and 5.
    if (baseSame)
        for (std::size_t i = 0; i < m.ArrayBounds.size() && i < t.ArrayBounds.size(); ++i)
            if (m.ArrayBounds[i] != t.ArrayBounds[i])
                add("update rdb$field_dimensions set rdb$lower_bound = " + std::to_string(m.ArrayBounds[i].first) +
                    ", rdb$upper_bound = " + std::to_string(m.ArrayBounds[i].second) + "\nwhere rdb$field_name = " +
                    name + "\nand rdb$dimension = " + std::to_string(i));
    // A temporary domain IBC$TEMP carries a check or default the oldest servers cannot alter.
    auto viaTemp = [&](const std::string& columns, const char* note) {
        // The server compiles the expression while creating the temporary domain, so its source
        // and BLR can be copied as a matching pair. If the master has no check or default, the
        // copied columns are null and the old one is cleared. The drop must come last, after the
        // copy, and it frees the name for the second use when both check and default differ.
        std::string text = "CREATE DOMAIN IBC$TEMP AS " + m.TypeText();
        if (!m.DefaultSource.empty()) text += " DEFAULT " + m.DefaultSource;
        if (!d.CheckSource.empty()) text += " CHECK " + d.CheckSource;
        Add(text, ot::Domain, act::Create, "IBC$TEMP");
        add(columns + "\nwhere RDB$FIELD_NAME=" + name, note);
        Add("DROP DOMAIN IBC$TEMP", ot::Domain, act::Drop, "IBC$TEMP");
    };
    if (NormalizeSpace(d.CheckSource) != NormalizeSpace(td.CheckSource)) {
        Comment("/* Alter Domain: " + q + " - Check(...) */");
        // InterBase 4 to 6: no ALTER DOMAIN ... DROP CONSTRAINT.
        if (BeforeFirebird1(server))
            viaTemp("Update RDB$Fields set Rdb$Validation_Source =\n(Select Rdb$Validation_Source from Rdb$Fields where "
                    "Rdb$Field_Name='IBC$TEMP'),\nRdb$Validation_BLR =\n(Select Rdb$Validation_BLR from Rdb$Fields "
                    "where Rdb$Field_Name='IBC$TEMP')",
                    ": check expression alter");
        else {
            // A domain holds one CHECK only, so the old one goes before the new one is added. An
            // empty master check leaves just the drop.
            if (!td.CheckSource.empty()) add("ALTER DOMAIN " + q + " DROP CONSTRAINT");
            if (!d.CheckSource.empty()) add("ALTER DOMAIN " + q + " ADD CHECK " + d.CheckSource);
        }
    }
    // Compared character by character, unlike the check, so a default that differs only in spacing
    // is written again.
    if (m.DefaultSource != t.DefaultSource) {
        // The limit differs from that of the check: InterBase 6 copies a check through the
        // temporary domain but sets a default by DDL.
        if (BeforeInterBase6(server))
            viaTemp("Update RDB$Fields set Rdb$Default_Source =\n(Select Rdb$Default_Source from Rdb$Fields where "
                    "Rdb$Field_Name='IBC$TEMP'),\nRdb$Default_Value =\n(Select Rdb$Default_Value from Rdb$Fields "
                    "where Rdb$Field_Name='IBC$TEMP')",
                    ": Default-value alter");
        else
            add(m.DefaultSource.empty() ? "ALTER DOMAIN " + q + " DROP DEFAULT"
                                        : "ALTER DOMAIN " + q + " SET DEFAULT " + m.DefaultSource);
    }
    // A flag of 1 means NOT NULL and a null flag means that nulls are allowed.
    if (m.Nullable != t.Nullable)
        add("Update Rdb$Fields set Rdb$Null_Flag = " + std::string(m.Nullable ? "NULL" : "1") +
                "\nwhere Rdb$Field_Name=" + name,
            ": Nullable difference");
    return true;
}

}  // namespace tarnwick::dbc
