#pragma once
// The model's database objects: the domains, exceptions, generators and procedures of a document,
// and the fields, indices, keys, checks and triggers of a table (a view's triggers too). They are
// plain objects in owning lists, no document members: no handle, no undo. Each knows its record
// in the model file, its DDL text (ddl_texts.cpp) and answers the property query of blocks.
#include "tarnwick/CASE/model_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarnwick::model {

// NULL, a text or a Boolean: what a property query answers.
using PropertyValue = std::variant<std::monostate, std::string, bool>;

// How a script writes the model's names: upper-cased where they would need quotes only for their
// lower-case letters (the producer's option), and for a dialect 1 model bare wherever SQL lets
// them stand so (dialect 1 takes no quoted names).
struct NameStyle {
    bool upperCase = false;
    bool dialect1 = false;
};

// SQL text of a name: quoted when it needs quotes (or is a reserved word of the model), else
// upper-cased.
std::string FormatModelIdentifier(const std::string& name, NameStyle style);
std::string FieldTypeText(int typeCode, int size, int subType, int precision, int scale);
std::string TriggerTypeText(int typeCode);
// A text as an SQL string literal: in single quotes, inner single quotes doubled.
std::string QuoteLiteral(const std::string& text);
// A text from the model that something follows on its line: with a line break after it when it
// ends inside a "--" comment, which would otherwise swallow what follows.
std::string EndLineComment(const std::string& text);

class TCCollectionItem {
public:
    virtual ~TCCollectionItem() = default;
    NameStyle Names;
    bool Generate = true;
    std::string Description;
    std::string Name;

    virtual void Assign(const TCCollectionItem& source);
    std::string GetFormattedName() const { return FormatModelIdentifier(Name, Names); }
    PropertyValue GetPropertyValue(const std::string& propertyName) const;

    virtual void Write(RecordWriter& w) const = 0;
    // Reads one value record of the item; false when the tag is not the item's.
    virtual bool ReadValue(RecordReader& r, const Record& rec) = 0;
};

struct TypedObject {
    std::int32_t TypeCode = 0;
    bool NotNull = false;
    std::int32_t SubType = 0, Size = 0, Scale = 0, Precision = 0;
    std::string Collation, DefaultValue, CharacterSet, Check;
    std::string GetTypeText() const { return FieldTypeText(TypeCode, Size, SubType, Precision, Scale); }
};

class TCDomain : public TCCollectionItem, public TypedObject {
public:
    static constexpr std::uint16_t kItemTag = 550;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
    // Without its check, the domain can be made before the tables its check reads.
    std::string GetCreateDDL(bool withCheck = true) const;
    std::string GetAddCheckDDL() const;  // ALTER DOMAIN ... ADD CHECK (...)
};

class TCField : public TCCollectionItem, public TypedObject {
public:
    static constexpr std::uint16_t kItemTag = 300;
    std::string ComputedBy, Domain;
    bool AutoIncrement = false;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
    std::string GetDefinition() const;
    // The type a computed field is declared with ("VARCHAR(5) CHARACTER SET WIN1252"); empty when
    // it has none the model can write.
    std::string ComputedTypeText() const;
};

class TCIndex : public TCCollectionItem {
public:
    static constexpr std::uint16_t kItemTag = 450;
    bool Descending = false, Unique = false;
    std::vector<std::string> Fields;
    std::string Expression;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
    std::string GetFieldList() const;
};

class TCKey : public TCCollectionItem {
public:
    static constexpr std::uint16_t kItemTag = 350;
    std::uint8_t Kind = 0;  // 0 primary, 1 foreign, 2 unique
    std::vector<std::string> Fields;
    std::string RefTable;
    std::vector<std::string> RefFields;
    std::uint8_t OnDelete = 0, OnUpdate = 0;  // 0 none, 1 CASCADE, 2 SET NULL, 3 SET DEFAULT, 4 NO ACTION
    void Assign(const TCCollectionItem& source) override;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
    std::string GetFieldList() const;
    std::string GetRefFieldList() const;
    std::string GetDefinition() const;
};

class TCCheck : public TCCollectionItem {
public:
    static constexpr std::uint16_t kItemTag = 500;
    std::string Expression;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
    std::string GetDefinition() const;
};

class TCTrigger : public TCCollectionItem {
public:
    static constexpr std::uint16_t kItemTag = 400;
    bool Active = false;
    std::int32_t Position = 0;
    std::string Body, TableName;
    std::int32_t TypeCode = 0;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
    std::string GetCreateDDL() const;
};

class TCProcedure : public TCCollectionItem {
public:
    static constexpr std::uint16_t kItemTag = 800;
    std::string Source;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
};

class TCException : public TCCollectionItem {
public:
    static constexpr std::uint16_t kItemTag = 1000;
    std::string Message;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
    // charSet: the document's 8-bit set its messages were made in (TDocument::CharSet); a message
    // that set holds is written in its bytes, as the server keeps a message in the client's bytes.
    // 0, the default of every document, names none.
    std::string GetCreateDDL(int charSet = 0) const;
};

class TCGenerator : public TCCollectionItem {
public:
    static constexpr std::uint16_t kItemTag = 1100;
    std::int64_t Value = 0;
    void Write(RecordWriter& w) const override;
    bool ReadValue(RecordReader& r, const Record& rec) override;
};

// An owning list of one kind of database object, with its list record.
template <class T>
class TCCollection {
public:
    NameStyle Names;
    std::vector<std::unique_ptr<T>> items;

    int Count() const { return static_cast<int>(items.size()); }
    T* Items(int index) const {
        return index >= 0 && index < Count() ? items[static_cast<std::size_t>(index)].get() : nullptr;
    }
    T& Add() { return *items.emplace_back(std::make_unique<T>()); }
    void Clear() { items.clear(); }
    void SetNameStyle(NameStyle value) {
        Names = value;
        for (auto& i : items) i->Names = value;
    }
    void SaveToStream(RecordWriter& w, std::uint16_t listTag) const {
        const std::size_t p = w.Begin(listTag);
        for (const auto& i : items) {
            const std::size_t q = w.Begin(T::kItemTag);
            i->Write(w);
            w.End(q);
        }
        w.End(p);
    }
    // After the list record's tag and length: appends one object per item record.
    void LoadFromStream(RecordReader& r, const Record& list) {
        r.Enter(list);
        for (Record rec = r.Next(); rec.tag != 0; rec = r.Next()) {
            if (rec.tag != T::kItemTag) continue;
            auto item = std::make_unique<T>();
            r.Enter(rec);
            for (Record v = r.Next(); v.tag != 0; v = r.Next()) item->ReadValue(r, v);
            items.push_back(std::move(item));
        }
    }
};

using TCDomains = TCCollection<TCDomain>;
using TCFields = TCCollection<TCField>;
using TCIndexes = TCCollection<TCIndex>;
using TCChecks = TCCollection<TCCheck>;
using TCTriggers = TCCollection<TCTrigger>;
using TCProcedures = TCCollection<TCProcedure>;
using TCExceptions = TCCollection<TCException>;
using TCGenerators = TCCollection<TCGenerator>;

class TCKeys : public TCCollection<TCKey> {
public:
    TCKey* PrimaryKey() const;
    bool IsForeignKeyField(const std::string& name) const;
};

// The CREATE TABLE field list: each generated field on a line of its own, commas between.
std::string GetDefinitionList(const TCFields& fields);
// Domains sorted by name without regard to case, as the reader leaves them.
void SortDomains(TCDomains& domains);

}  // namespace tarnwick::model
