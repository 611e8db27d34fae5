#pragma once
// A Firebird 3 package: its header (the routines it offers) and its body (their code), each kept
// as the server keeps it, from BEGIN to END. Its routines are no standalone procedures or
// functions: what calls them depends on the package.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

// A packaged routine, or one of its parameters, as COMMENT ON names it.
struct TPkgRoutineKey {
    bool Function = false;
    std::string Routine, Parameter;  // Parameter empty: the routine itself
    auto operator<=>(const TPkgRoutineKey&) const = default;
};

class TFbPkgData : public TDbObj {
public:
    explicit TFbPkgData(TObjs* objs) : TDbObj(objs, ok::Package) {}
    std::string Header;  // Source holds the body; empty when the package has none
    int HeaderLine = 1, HeaderColumn = 1;  // where Header starts in its script
    // The descriptions of its routines and their parameters: the server keeps them in the
    // routines' own rows, which no DDL of the package states.
    std::map<TPkgRoutineKey, std::string> RoutineDescriptions;

    std::string HeaderDDL() const { return "CREATE PACKAGE " + GetQuotedName() + "\nAS\n" + Header; }
    std::string BodyDDL() const {
        return Source.empty() ? std::string() : "CREATE PACKAGE BODY " + GetQuotedName() + "\nAS\n" + Source;
    }
    std::string GetDDL() const override {
        return Source.empty() ? HeaderDDL() : HeaderDDL() + "\n" + BodyDDL();
    }
    const char* KindName() const override { return "PACKAGE"; }
    // COMMENT ON [PROCEDURE | FUNCTION] [PARAMETER] PK.R[.P] IS text (NULL when empty).
    std::string RoutineCommentText(const TPkgRoutineKey& key, const std::string& text) const;
};

// A header's text as tokens, past comments and literals.
struct THeaderToken {
    std::string text;   // a name (upper-cased unless quoted), else empty
    bool bare = false;  // an unquoted word, which may be a keyword
    char symbol = 0;    // a character of no name or literal
};
std::vector<THeaderToken> HeaderTokens(std::string_view text);

// The routines a package header declares, and their parameters.
std::set<TPkgRoutineKey> DeclaredRoutines(std::string_view header);

}  // namespace tarnwick::dbc
