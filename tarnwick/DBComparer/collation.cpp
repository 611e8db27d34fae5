/*
 * Writes the DDL of user collations, compares two of them and links the fields that use one to it.
 * LinkCollations looks names up in Collations and CharsetDefaultCollations, so both must be filled
 * before it runs. The links it adds are what later puts a collation before its dependents.
 */
#include "tarnwick/DBComparer/collation.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

std::string TCllData::GetDDL() const {
    std::string r = "CREATE COLLATION " + GetQuotedName() + " FOR " + CharSet + " FROM EXTERNAL ('" +
                    BaseCollation + "')";
    if (Attributes & kPadSpace) r += " PAD SPACE";
    if (Attributes & kCaseInsensitive) r += " CASE INSENSITIVE";
    if (Attributes & kAccentInsensitive) r += " ACCENT INSENSITIVE";
    if (!SpecificAttributes.empty()) r += " '" + SpecificAttributes + "'";
    return r;
}

bool TCllData::SameDefinition(const TCllData& other) const {
    // Unless both sides state their padding, that bit is masked out of both: ~1 keeps the bits 2
    // and 4, so attributes 3 and 2 then count as equal.
    const int mask = PadStated && other.PadStated ? ~0 : ~kPadSpace;
    return UpperCase(CharSet) == UpperCase(other.CharSet) &&
           UpperCase(BaseCollation) == UpperCase(other.BaseCollation) &&
           (Attributes & mask) == (other.Attributes & mask) &&
           UpperCase(SpecificAttributes) == UpperCase(other.SpecificAttributes);
}

std::string CleanCollationAttributes(const std::string& text) {
    std::string r;
    std::size_t start = 0;
    // A last item without ';' ends at the text's size, and start then passes it and stops the
    // loop. "COLL-VERSION=1; NUMERIC-SORT=1" gives "NUMERIC-SORT=1"; an empty text gives an empty
    // result.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = Trim(text.substr(start, end - start));
        if (!item.empty() && !UpperCase(item).starts_with("COLL-VERSION=")) r += (r.empty() ? "" : ";") + item;
        start = end + 1;
    }
    return r;
}

bool IsTextField(const TFldData& f) {
    return f.DataType == dt::VarChar || f.DataType == dt::Char || f.DataType == dt::CString ||
           (f.DataType == dt::Blob && f.BlobSubType == 1);
}

void LinkCollations(TObjs& objs) {
    if (objs.Collations.Count() == 0) return;
    objs.ForEachObject([&objs](TDbObj* o) {
        if (o->ObjectKind != ok::Field) return;
        auto* f = static_cast<TFldData*>(o);
        std::string name = f->Collation;
        // Text that names no collation took its set's default when made: a user collation there
        // is used as well.
        if (name.empty() && IsTextField(*f) && !f->IsComputed()) {
            // The lookup is by upper-case name, so the map's keys must be upper case too. A field
            // without a set of its own takes the database's.
            const std::string set = UpperCase(f->CharSet.empty() ? objs.IBServerOptions.DBCharSet() : f->CharSet);
            if (const auto it = objs.CharsetDefaultCollations.find(set); it != objs.CharsetDefaultCollations.end())
                name = it->second;
        }
        if (name.empty()) return;
        TCllData* c = objs.Collations.Find(name);
        // A name that is not among the user collations makes no link.
        if (!c) return;
        // A domain's own definition links the domain itself.
        TDbObj* dependent = f->Parent && f->Parent->ObjectKind == ok::Domain ? f->Parent : f;
        AddDependency(dependent, c, {});
    });
}

std::string CharsetDefaultDDL(const std::string& charSet, const std::string& collation) {
    return "ALTER CHARACTER SET " + charSet + " SET DEFAULT COLLATION " + collation;
}

}  // namespace tarnwick::dbc
