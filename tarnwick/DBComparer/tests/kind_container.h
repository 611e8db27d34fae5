#pragma once
// A container of one server kind with tables and typed columns made by hand, for the tests
// of the other kinds' texts (no reader of those servers exists here).
#include <memory>
#include <string>

#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc::testing {

struct KindContainer {
    explicit KindContainer(TDatabaseType kind) { objs.DatabaseType = kind; }
    TObjs objs;
    TTblData* Table(const std::string& name) {
        auto t = std::make_unique<TTblData>(&objs);
        t->Name = name;
        return objs.Tables.Add(std::move(t));
    }
    TFldData* Field(TTblData* t, const std::string& name, int type, int length = 0) {
        auto f = std::make_unique<TFldData>(&objs);
        f->Name = name;
        f->DataType = type;
        f->CharLength = length;
        f->Parent = t;
        f->ParentName = t->Name;
        return t->Fields.Add(std::move(f));
    }
};

}  // namespace tarnwick::dbc::testing
