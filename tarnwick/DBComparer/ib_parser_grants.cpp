// The object and grantee kinds of GRANT, as isql-fb -x writes them: ON PROCEDURE, FUNCTION,
// PACKAGE, SEQUENCE (or GENERATOR), EXCEPTION; TO USER, ROLE, VIEW, TRIGGER, PROCEDURE,
// FUNCTION, PACKAGE, GROUP (a Unix group). Only a bare word names a kind: TO "USER" is the user named USER.
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

int TIbParser::ReadGrantKind(bool grantee) {
    static const std::pair<const char*, int> kObjects[] = {
        {"TABLE", gk::Table},         {"VIEW", gk::View},           {"TRIGGER", gk::Trigger},
        {"PROCEDURE", gk::Procedure}, {"FUNCTION", gk::Function},   {"PACKAGE", gk::Package},
        {"SEQUENCE", gk::Generator},  {"GENERATOR", gk::Generator}, {"EXCEPTION", gk::Exception}};
    static const std::pair<const char*, int> kGrantees[] = {
        {"USER", gk::User},           {"ROLE", gk::Role},         {"VIEW", gk::View},      {"TRIGGER", gk::Trigger},
        {"PROCEDURE", gk::Procedure}, {"FUNCTION", gk::Function}, {"PACKAGE", gk::Package}, {"GROUP", gk::Group}};
    auto pick = [this](const auto& words) {
        if (Token == tk::Ident && TokenStart < text_.size() && text_[TokenStart] == '"') return -1;
        for (const auto& [word, kind] : words)
            if (IsWord(word)) {
                NextToken();
                return kind;
            }
        return -1;
    };
    return grantee ? pick(kGrantees) : pick(kObjects);
}

// At CREATE, ALTER or DROP of GRANT: [ANY] kind, one DDL privilege; its object the server's name of
// the kind (SQL$TABLES). Leaves the kind's last word current, as an object's name is.
void TIbParser::ReadDdlPrivilegeKind(TGntData& g, int bit) {
    NextToken();
    if (bit != priv::DdlCreate) {
        if (!IsKw("ANY")) SyntaxError("Must be: ANY");
        NextToken();
    }
    std::string words = UpperCase(TokenText);
    if (IsKw("CHARACTER")) {
        NextExpect(K("SET"));
        words += " SET";
    }
    // GRANT CREATE DATABASE: the server's own, kept in its security database (isql-fb -x writes it
    // for every database): no part of the schema.
    if (words == "DATABASE") {
        g.GrantObject.clear();
        g.Privileges = bit;
        return;
    }
    const auto [name, type] = DdlKindOf(words);
    if (type < 0) SyntaxError("Unknown object kind of a DDL privilege: " + words);
    g.GrantObject = name;
    g.GrantObjectKind = type;
    g.Privileges = bit;
}

}  // namespace tarnwick::dbc
