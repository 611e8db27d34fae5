#pragma once
// A Firebird 3 package: its header (the routines it offers) and its body (their code), each kept
// as the server keeps it, from BEGIN to END. Its routines are no standalone procedures or
// functions: what calls them depends on the package.
#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

class TFbPkgData : public TDbObj {
public:
    explicit TFbPkgData(TObjs* objs) : TDbObj(objs, ok::Package) {}
    std::string Header;  // Source holds the body; empty when the package has none
    int HeaderLine = 1, HeaderColumn = 1;  // where Header starts in its script

    std::string HeaderDDL() const { return "CREATE PACKAGE " + GetQuotedName() + "\nAS\n" + Header; }
    std::string BodyDDL() const {
        return Source.empty() ? std::string() : "CREATE PACKAGE BODY " + GetQuotedName() + "\nAS\n" + Source;
    }
    std::string GetDDL() const override {
        return Source.empty() ? HeaderDDL() : HeaderDDL() + "\n" + BodyDDL();
    }
    const char* KindName() const override { return "PACKAGE"; }
};

}  // namespace tarnwick::dbc
