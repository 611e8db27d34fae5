#pragma once
// A container of one server kind with tables and typed columns made by hand, for the tests
// of the other kinds' texts (no reader of those servers exists here).
#include <memory>
#include <string>

#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc::testing {

// A typed field appended to a table's columns or a routine's parameters.
inline TFldData* AddTypedField(TFieldList& list, TDbObj* parent, const std::string& name, int type) {
    auto f = std::make_unique<TFldData>(parent->Objs);
    f->Name = name;
    f->DataType = type;
    f->Parent = parent;
    f->ParentName = parent->Name;
    return list.Add(std::move(f));
}

struct KindContainer {
    explicit KindContainer(TDatabaseType kind) { objs.DatabaseType = kind; }
    TObjs objs;
    TTblData* Table(const std::string& name) {
        auto t = std::make_unique<TTblData>(&objs);
        t->Name = name;
        return objs.Tables.Add(std::move(t));
    }
    TFldData* Field(TTblData* t, const std::string& name, int type, int length = 0) {
        TFldData* f = AddTypedField(t->Fields, t, name, type);
        f->CharLength = length;
        return f;
    }
};

}  // namespace tarnwick::dbc::testing
