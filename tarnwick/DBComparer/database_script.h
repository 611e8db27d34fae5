#pragma once
// The object that stands for the database itself, and the whole-database
// script of a container (TObjs::BuildDatabaseScript, GetDatabaseScript):
// the head of the container's server kind, then every object's creation
// text, its owner and its description, section by section.
#include <string>

#include "tarnwick/DBComparer/db_obj.h"
#include "tarnwick/DBComparer/options.h"

namespace tarnwick::dbc {

class TDataBaseObj : public TDbObj {
public:
    explicit TDataBaseObj(TObjs* objs) : TDbObj(objs, ok::Database) {}
    TIBServerOptions IBServerOptions;
    TConnectionOptions ConnectionOptions;

    // The database name, or "Database" without one.
    std::string GetDisplayName() const {
        return ConnectionOptions.DatabaseName.empty() ? "Database" : ConnectionOptions.DatabaseName;
    }
    const char* KindName() const override { return "DATABASE"; }
    // SET NAMES, SET SQL DIALECT, CREATE DATABASE and the server line (InterBase/Firebird only).
    std::string GetDDL() const override;
};

// PostgreSQL: "ALTER <kind> <name> OWNER TO <owner>" that gives an object with an owner to it
// (empty elsewhere, and for the schema "public").
std::string OwnershipText(const TDbObj& obj);

}  // namespace tarnwick::dbc
