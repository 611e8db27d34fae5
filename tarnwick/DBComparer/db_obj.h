#pragma once
// The base of every object the comparer reads: name, description, body
// source, and the two dependency lists (what it uses, what uses it).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/types.h"

namespace tarnwick::dbc {

class TObjs;
class TDbObj;

// One dependency: held twice, in the dependent's DependsOn (RefObject = the
// object used) and in the used object's UsedBy (RefObject = the dependent).
struct TDependObj {
    std::string Name;       // the name of RefObject
    std::string FieldName;  // the field of a table or view, when the link is to one field
    TDbObj* RefObject = nullptr;
    std::uint8_t ObjectKind = ok::Depend;  // kind of RefObject
    bool Pending = true;
    bool Marked = false;
    int Tag1 = -1, Tag2 = -1;  // script line and column where a parser found it (else -1)
    // "NAME (field: F)", "(+/-) NAME" when marked, else the referenced object's caption.
    std::string GetCaption() const;
};

class TDbObj {
public:
    TDbObj(TObjs* objs, std::uint8_t kind) : Objs(objs), ObjectKind(kind) {}
    virtual ~TDbObj() = default;
    TDbObj(const TDbObj&) = delete;
    TDbObj& operator=(const TDbObj&) = delete;

    TDbObj* Counterpart = nullptr;
    TObjs* Objs;
    std::string Description;
    bool Exists = true;
    std::vector<std::unique_ptr<TDependObj>> UsedBy;
    std::vector<std::unique_ptr<TDependObj>> DependsOn;
    std::string InitialDDL, LastDDL;
    std::string Source;
    std::string Name;
    std::string Schema;
    int Number = -1;
    std::string AltName;
    std::uint8_t ObjectKind;
    std::string OwnerName;
    int SourceLine = 1, SourceColumn = 1;  // where Source starts in its script (for messages)
    std::string SourceScript;
    // MS SQL: the QUOTED_IDENTIFIER and ANSI_NULLS settings the object was created under.
    bool QuotedIdentifier = false, AnsiNulls = false;

    TDatabaseType GetDatabaseType() const;
    // The text as the database stores it (when known) is wanted in place of the compared form.
    bool AsWritten(const std::string& stored) const;
    // Name and schema as a reader sets them: upper-cased on MS SQL unless identifiers are case-sensitive.
    void SetName(const std::string& value);
    void SetSchema(const std::string& value);
    void SetExists(bool value);
    std::string QuoteName(const std::string& text) const;
    std::string GetQuotedName() const { return QuoteName(Name); }
    // The name for messages: owner- or schema-qualified on the kinds that have them; without a
    // name the replacement name, else the creation text.
    virtual std::string GetCaption() const;

    // The creating DDL (empty for kinds that write none).
    virtual std::string GetDDL() const { return {}; }
    // The key the container lists the object under.
    // Schema-qualified on Sybase ASA, Oracle, MS SQL and DB2, so one name in two schemas is two objects.
    virtual std::string GetKey() const;
    // The word that names the kind in dumps and messages ("TABLE").
    virtual const char* KindName() const;
    // A field of this object by exact name (tables, views, procedures).
    virtual class TFldData* FieldByName(const std::string&) const { return nullptr; }
    // True when this object depends on ref (through field, "" for the whole object).
    bool DependsOnObj(const TDbObj* ref, const std::string& field) const;
};

// Records that dependent uses referenced (or its field fieldName); a table or
// view referenced through a field links to the field object itself. Nothing
// for a missing object or a link already held.
void AddDependency(TDbObj* dependent, TDbObj* referenced, const std::string& fieldName,
                   int tag1 = -1, int tag2 = -1);

}  // namespace tarnwick::dbc

namespace tarnwick::dbc {
// Takes every dependency record of obj (and of the records that point at it)
// away, before obj is freed.
void UnlinkDependencies(TDbObj* obj);
}  // namespace tarnwick::dbc
