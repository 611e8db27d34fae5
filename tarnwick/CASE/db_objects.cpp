/*
 * Turns the model's database objects into tagged value records and back, and answers property and
 * key queries on them. Each Write is paired with a ReadValue that must use the same tags; the list
 * template in the header opens the item record around Write and passes the records inside it to
 * ReadValue one at a time. Single values may arrive in any order, and one that is absent leaves
 * the member's default, while repeated tags build lists in the order read. An unknown tag makes
 * ReadValue return false, which the list reader ignores, so the rest of the item is still read.
 */
#include "tarnwick/CASE/db_objects.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <charconv>

namespace tarnwick::model {

// The name style is not copied: the target keeps its own, which its list sets through
// SetNameStyle.
void TCCollectionItem::Assign(const TCCollectionItem& source) {
    Generate = source.Generate;
    Description = source.Description;
    Name = source.Name;
}

// Property names match without regard to case. Name gives the stored text and FormattedName the
// form a script uses; Generate answers as a Boolean, not as text.
PropertyValue TCCollectionItem::GetPropertyValue(const std::string& propertyName) const {
    if (SameText(propertyName, "Name")) return Name;
    if (SameText(propertyName, "FormattedName")) return GetFormattedName();
    if (SameText(propertyName, "Generate")) return Generate;
    if (SameText(propertyName, "Description")) return Description;
    // An unknown property answers NULL, which differs from a known one holding an empty text.
    return std::monostate{};
}

void TCKey::Assign(const TCCollectionItem& source) {
    TCCollectionItem::Assign(source);
    // A source that is not a key passes on only the common part, and the key's own members stay as
    // they were. From another key, the field lists are replaced, not added to.
    if (const auto* k = dynamic_cast<const TCKey*>(&source)) {
        Fields = k->Fields;
        RefFields = k->RefFields;
        RefTable = k->RefTable;
        Kind = k->Kind;
        OnDelete = k->OnDelete;
        OnUpdate = k->OnUpdate;
    }
}

// The tags are the file format: a changed number would make existing files lose that value on
// reading. A new member needs an unused tag here and the same one in ReadValue.
void TCField::Write(RecordWriter& w) const {
    w.Text(311, Name);
    w.Text(312, Description);
    w.Flag(313, Generate);
    w.Int(301, TypeCode);
    w.Flag(302, NotNull);
    w.Int(303, SubType);
    w.Int(304, Size);
    w.Int(305, Scale);
    w.Int(314, Precision);
    w.Text(306, ComputedBy);
    w.Text(307, Collation);
    w.Text(308, DefaultValue);
    w.Text(309, CharacterSet);
    w.Text(310, Domain);
    w.Text(315, Check);
    w.Flag(316, AutoIncrement);
}

bool TCField::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 311: Name = r.Text(v); break;
    case 312: Description = r.Text(v); break;
    // A field without this record keeps Generate at its default, true.
    case 313: Generate = r.Flag(v); break;
    case 301: TypeCode = r.Int(v); break;
    case 302: NotNull = r.Flag(v); break;
    case 303: SubType = r.Int(v); break;
    case 304: Size = r.Int(v); break;
    case 305: Scale = r.Int(v); break;
    case 314: Precision = r.Int(v); break;
    case 306: ComputedBy = r.Text(v); break;
    case 307: Collation = r.Text(v); break;
    case 308: DefaultValue = r.Text(v); break;
    case 309: CharacterSet = r.Text(v); break;
    case 310: Domain = r.Text(v); break;
    case 315: Check = r.Text(v); break;
    case 316: AutoIncrement = r.Flag(v); break;
    default: return false;
    }
    return true;
}

void TCIndex::Write(RecordWriter& w) const {
    w.Text(454, Name);
    w.Text(455, Description);
    w.Flag(456, Generate);
    w.Flag(451, Descending);
    w.Flag(452, Unique);
    w.Text(457, Expression);
    // One record per field name, so a list of any length needs no count, and the column order is
    // the order of the records.
    for (const auto& f : Fields) w.Text(453, f);
}

bool TCIndex::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 454: Name = r.Text(v); break;
    case 455: Description = r.Text(v); break;
    case 456: Generate = r.Flag(v); break;
    case 451: Descending = r.Flag(v); break;
    case 452: Unique = r.Flag(v); break;
    case 457: Expression = r.Text(v); break;
    // Appends, so reading into an item that already has fields would add to them; the list reader
    // makes a new item for each record.
    case 453: Fields.push_back(r.Text(v)); break;
    default: return false;
    }
    return true;
}

void TCKey::Write(RecordWriter& w) const {
    w.Text(357, Name);
    w.Text(358, Description);
    w.Flag(359, Generate);
    w.Text(353, RefTable);
    w.Int(354, Kind);
    w.Int(355, OnDelete);
    w.Int(356, OnUpdate);
    // The two lists are told apart only by tag, 351 for the key's own fields and 352 for the
    // referenced ones, and each keeps its order.
    for (const auto& f : Fields) w.Text(351, f);
    for (const auto& f : RefFields) w.Text(352, f);
}

bool TCKey::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 357: Name = r.Text(v); break;
    case 358: Description = r.Text(v); break;
    case 359: Generate = r.Flag(v); break;
    case 353: RefTable = r.Text(v); break;
    // Only the low byte is kept, to fit the member: 257 reads as 1, a foreign key, and 256 as 0, a
    // primary key. Values above 2 can still result, so code that tests Kind must not assume one of
    // the three listed.
    case 354: Kind = static_cast<std::uint8_t>(r.Int(v) & 0xFF); break;
    case 355: OnDelete = static_cast<std::uint8_t>(r.Int(v) & 0xFF); break;
    case 356: OnUpdate = static_cast<std::uint8_t>(r.Int(v) & 0xFF); break;
    case 351: Fields.push_back(r.Text(v)); break;
    case 352: RefFields.push_back(r.Text(v)); break;
    default: return false;
    }
    return true;
}

void TCCheck::Write(RecordWriter& w) const {
    w.Text(502, Name);
    w.Text(503, Description);
    w.Flag(504, Generate);
    w.Text(501, Expression);
}

bool TCCheck::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 502: Name = r.Text(v); break;
    case 503: Description = r.Text(v); break;
    case 504: Generate = r.Flag(v); break;
    case 501: Expression = r.Text(v); break;
    default: return false;
    }
    return true;
}

void TCTrigger::Write(RecordWriter& w) const {
    w.Text(406, Name);
    w.Text(407, Description);
    w.Flag(408, Generate);
    w.Flag(401, Active);
    w.Int(402, Position);
    w.Text(403, Body);
    w.Text(404, TableName);
    w.Int(405, TypeCode);
}

bool TCTrigger::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 406: Name = r.Text(v); break;
    case 407: Description = r.Text(v); break;
    case 408: Generate = r.Flag(v); break;
    case 401: Active = r.Flag(v); break;
    case 402: Position = r.Int(v); break;
    case 403: Body = r.Text(v); break;
    case 404: TableName = r.Text(v); break;
    case 405: TypeCode = r.Int(v); break;
    default: return false;
    }
    return true;
}

// Domains and fields share the TypedObject members but not their tags: Size is 554 here and 304 in
// a field. A member added to TypedObject therefore needs its own tag in both pairs of methods.
void TCDomain::Write(RecordWriter& w) const {
    w.Int(551, TypeCode);
    w.Flag(552, NotNull);
    w.Int(553, SubType);
    w.Int(554, Size);
    w.Int(555, Scale);
    w.Int(560, Precision);
    w.Text(556, Collation);
    w.Text(557, DefaultValue);
    w.Text(558, CharacterSet);
    w.Text(559, Name);
    w.Flag(561, Generate);
    w.Text(562, Check);
    w.Text(563, Description);
}

bool TCDomain::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 551: TypeCode = r.Int(v); break;
    case 552: NotNull = r.Flag(v); break;
    case 553: SubType = r.Int(v); break;
    case 554: Size = r.Int(v); break;
    case 555: Scale = r.Int(v); break;
    case 560: Precision = r.Int(v); break;
    case 556: Collation = r.Text(v); break;
    case 557: DefaultValue = r.Text(v); break;
    case 558: CharacterSet = r.Text(v); break;
    case 559: Name = r.Text(v); break;
    case 561: Generate = r.Flag(v); break;
    case 562: Check = r.Text(v); break;
    case 563: Description = r.Text(v); break;
    default: return false;
    }
    return true;
}

void TCProcedure::Write(RecordWriter& w) const {
    w.Text(801, Name);
    w.Text(802, Source);
    w.Text(803, Description);
    w.Flag(804, Generate);
}

bool TCProcedure::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 801: Name = r.Text(v); break;
    case 802: Source = r.Text(v); break;
    case 803: Description = r.Text(v); break;
    case 804: Generate = r.Flag(v); break;
    default: return false;
    }
    return true;
}

void TCException::Write(RecordWriter& w) const {
    w.Text(1001, Name);
    w.Text(1002, Message);
    w.Text(1003, Description);
    w.Flag(1004, Generate);
}

bool TCException::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 1001: Name = r.Text(v); break;
    case 1002: Message = r.Text(v); break;
    case 1003: Description = r.Text(v); break;
    case 1004: Generate = r.Flag(v); break;
    default: return false;
    }
    return true;
}

// The value is a decimal text; a generator shares tag 1004 for Generate with the exception.
void TCGenerator::Write(RecordWriter& w) const {
    w.Text(1101, Name);
    w.Text(1103, std::to_string(Value));
    w.Text(1102, Description);
    w.Flag(1004, Generate);
}

// Sharing tag 1004 with the exception causes no clash, because a tag has to be unique only within
// its own item record.
bool TCGenerator::ReadValue(RecordReader& r, const Record& v) {
    switch (v.tag) {
    case 1101: Name = r.Text(v); break;
    case 1103: {
        const std::string t = Trim(r.Text(v));
        std::int64_t n = 0;
        const char* b = t.data();
        // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over:
        // "+25" reads as 25.
        if (!t.empty() && t[0] == '+') ++b;
        auto [p, ec] = std::from_chars(b, t.data() + t.size(), n);
        // The whole text must be one number that fits 64 bits, else the value is 0. "12x" stops
        // before the end and gives 0, not 12; an empty text and 9223372036854775808, one above the
        // maximum, give 0 as well.
        Value = (ec == std::errc() && p == t.data() + t.size() && !t.empty()) ? n : 0;
        break;
    }
    case 1102: Description = r.Text(v); break;
    case 1004: Generate = r.Flag(v); break;
    default: return false;
    }
    return true;
}

// Returns the first key of kind 0, or null when there is none. Kind defaults to 0, so a key read
// without its kind record counts as primary. The list keeps ownership, and the pointer is good
// only while the key stays in it.
TCKey* TCKeys::PrimaryKey() const {
    for (const auto& k : items)
        if (k->Kind == 0) return k.get();
    return nullptr;
}

// True if the field takes part in at least one foreign key, alone or among several fields; the
// name is compared without regard to case.
bool TCKeys::IsForeignKeyField(const std::string& name) const {
    for (const auto& k : items)
        if (k->Kind == 1)
            for (const auto& f : k->Fields)
                if (SameText(f, name)) return true;
    return false;
}

// Stable, so names that differ only in case, such as "Code" and "CODE", keep their earlier order.
// Only the owning pointers move: a pointer to a domain stays valid, but an index may now name
// another one.
void SortDomains(TCDomains& domains) {
    std::stable_sort(domains.items.begin(), domains.items.end(),
                     [](const auto& a, const auto& b) { return UpperCase(a->Name) < UpperCase(b->Name); });
}

}  // namespace tarnwick::model
