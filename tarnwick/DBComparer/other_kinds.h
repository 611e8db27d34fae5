#pragma once
// What a container holds for the other server kinds only: their options and
// the objects Firebird lacks (bound defaults and rules, packages, PostgreSQL
// conversions, operators and operator classes, schemas, publications, events).
#include <memory>
#include <vector>

#include "tarnwick/DBComparer/other_events.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/pg_oracle_objects.h"
#include "tarnwick/DBComparer/schema_objects.h"

namespace tarnwick::dbc {

struct TOtherKinds {
    TOtherServerOptions Options;
    std::vector<std::unique_ptr<TDefData>> Defaults, Rules;
    std::vector<std::unique_ptr<TPkgData>> Packages;
    TPGObjects PG;
    TSchemaObjects Schemas;  // schemas and publications
    TEvtList Events;         // Sybase ASA

    void Clear() { *this = TOtherKinds{}; }
};

template <class T>
std::vector<T*> Pointers(const std::vector<std::unique_ptr<T>>& list) {
    std::vector<T*> r;
    for (const auto& o : list) r.push_back(o.get());
    return r;
}

}  // namespace tarnwick::dbc
