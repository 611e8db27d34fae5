/*
 * Holds what the database objects have in common: names, keys for matching, captions, quoting, and
 * the links that record which object uses which. Much of it depends on the container, which
 * supplies the server kind and naming options; an object without one falls back on plain names.
 * The links are kept in pairs, a DependsOn record on one side and a UsedBy record on the other,
 * and AddDependency and UnlinkDependencies change both sides together.
 */
#include "tarnwick/DBComparer/db_obj.h"

#include "tarnwick/DBComparer/field.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

TDatabaseType TDbObj::GetDatabaseType() const {
    return Objs ? Objs->DatabaseType : TDatabaseType::dbAbstract;
}

bool TDbObj::AsWritten(const std::string& stored) const { return Objs && Objs->AsWritten && !stored.empty(); }

namespace {
bool UpperCasesNames(const TObjs* objs) {
    // With case-insensitive identifiers "Orders" and "ORDERS" are the same name, so both are
    // stored in upper case and get equal keys.
    return objs && objs->DatabaseType == TDatabaseType::dbMSSQL &&
           !objs->Other.Options.Versions.MSSQLCompareOptions.CaseSensitiveIdentifiers;
}
}  // namespace

void TDbObj::SetName(const std::string& value) { Name = UpperCasesNames(Objs) ? UpperCase(value) : value; }
void TDbObj::SetSchema(const std::string& value) { Schema = UpperCasesNames(Objs) ? UpperCase(value) : value; }

std::string TDbObj::GetKey() const {
    // On these servers two schemas may hold the same name, so the schema is part of the key: "S.T"
    // and "R.T" stay apart.
    switch (GetDatabaseType()) {
        case TDatabaseType::dbSybaseASA:
        case TDatabaseType::dbOracle:
        case TDatabaseType::dbMSSQL:
        case TDatabaseType::dbDB2: return Schema.empty() ? Name : Schema + "." + Name;
        default: return Name;
    }
}

std::string TDependObj::GetCaption() const {
    if (!FieldName.empty()) return Name + " (field: " + FieldName + ")";
    if (Marked) return "(+/-) " + Name;
    return RefObject ? RefObject->GetCaption() : Name;
}

std::string TDbObj::GetCaption() const {
    // An unnamed object shows its alternative name, or failing that its whole DDL text.
    if (Name.empty()) return !AltName.empty() ? AltName : GetDDL();
    switch (GetDatabaseType()) {
        case TDatabaseType::dbSybaseASA: return OwnerName.empty() ? Name : OwnerName + "." + Name;
        case TDatabaseType::dbDB2: return Schema.empty() ? Name : Schema + "." + Name;
        case TDatabaseType::dbMSSQL:
            return Schema.empty() || ObjectKind == ok::Field ? Name : Schema + "." + Name;
        default: return Name;
    }
}

void TDbObj::SetExists(bool value) {
    Exists = value;
    // The field is set directly; calling SetExists on the counterpart could bounce back and forth
    // between the two.
    if (Counterpart) Counterpart->Exists = value;
}

std::string TDbObj::QuoteName(const std::string& text) const {
    if (!Objs) return text;
    const TIBServerOptions& by = Objs->NameOptions();
    // Dialect 1 has no quoted identifiers, so BareNames gives the same text whatever dialect the
    // database has.
    return QuoteObjectName(text, GetDatabaseType(), by.SQLServerVersion, Objs->BareNames ? 1 : by.SQLDialect);
}

const char* TDbObj::KindName() const {
    switch (ObjectKind) {
        case ok::Domain: return "DOMAIN";
        case ok::Table: return "TABLE";
        case ok::Field: return "COLUMN";
        case ok::View: return "VIEW";
        case ok::Index: return "INDEX";
        case ok::Procedure: return "PROCEDURE";
        case ok::Trigger: return "TRIGGER";
        case ok::Generator: return "GENERATOR";
        case ok::Exception: return "EXCEPTION";
        case ok::Function: return "FUNCTION";
        case ok::Role: return "ROLE";
        case ok::Grant: return "GRANT";
        case ok::Collation: return "COLLATION";
        case ok::PrimaryKey: case ok::ForeignKey: case ok::Unique: case ok::Check: return "CONSTRAINT";
        default: return "OBJECT";
    }
}

bool TDbObj::DependsOnObj(const TDbObj* ref, const std::string& field) const {
    // The field counts too: links to the same object through two different field names are
    // separate.
    for (const auto& d : DependsOn)
        if (d->RefObject == ref && d->FieldName == field) return true;
    return false;
}

void AddDependency(TDbObj* dependent, TDbObj* referenced, const std::string& fieldName, int tag1,
                   int tag2) {
    // A missing side or an object depending on itself leaves no record, and UnlinkDependencies
    // relies on the latter.
    if (!dependent || !referenced || dependent == referenced) return;
    std::string field = fieldName;
    if (!field.empty()) {
        if (referenced->ObjectKind == ok::Table || referenced->ObjectKind == ok::View) {
            // A column that is found becomes the target itself: a use of T.A links to the object
            // of A with an empty field name. If it isn't found, the link stays on T and keeps "A"
            // as text.
            if (TFldData* f = referenced->FieldByName(field)) {
                referenced = f;
                field.clear();
            }
        } else if (referenced->ObjectKind == ok::Procedure) {
            // Uses of several parameters of one procedure thus fall together into a single link.
            field.clear();
        }
    }
    if (dependent->DependsOnObj(referenced, field)) return;
    auto there = std::make_unique<TDependObj>();
    there->Name = referenced->Name;
    there->FieldName = field;
    there->RefObject = referenced;
    there->ObjectKind = referenced->ObjectKind;
    there->Tag1 = tag1;
    there->Tag2 = tag2;
    // The copy carries over the field name and tags, so both records of the pair describe the same
    // use.
    auto back = std::make_unique<TDependObj>(*there);
    back->Name = dependent->Name;
    back->RefObject = dependent;
    back->ObjectKind = dependent->ObjectKind;
    dependent->DependsOn.push_back(std::move(there));
    referenced->UsedBy.push_back(std::move(back));
}

}  // namespace tarnwick::dbc

namespace tarnwick::dbc {

namespace {
void DropRecordsTo(std::vector<std::unique_ptr<TDependObj>>& list, const TDbObj* obj) {
    std::erase_if(list, [obj](const std::unique_ptr<TDependObj>& d) { return d->RefObject == obj; });
}
}  // namespace

void UnlinkDependencies(TDbObj* obj) {
    // The records held by the other objects go first, found through this object's own lists, which
    // are emptied last. As no object links to itself, the lists being walked aren't changed by the
    // erasing. The records hold plain pointers, so this must run while the linked objects still
    // exist.
    for (const auto& d : obj->DependsOn) DropRecordsTo(d->RefObject->UsedBy, obj);
    for (const auto& d : obj->UsedBy) DropRecordsTo(d->RefObject->DependsOn, obj);
    obj->DependsOn.clear();
    obj->UsedBy.clear();
}

}  // namespace tarnwick::dbc
