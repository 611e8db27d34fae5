// The object and grantee kinds of GRANT, as isql-fb -x writes them: ON PROCEDURE, FUNCTION,
// PACKAGE, SEQUENCE (or GENERATOR), EXCEPTION; TO USER, ROLE, VIEW, TRIGGER, PROCEDURE,
// FUNCTION, PACKAGE, GROUP (a Unix group). Only a bare word names a kind: TO "USER" is the user named USER.
#include "tarnwick/DBComparer/ib_parser.h"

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

// GRANT CREATE TABLE, ALTER ANY VIEW, DROP ANY CHARACTER SET ... TO grantee: a DDL privilege the
// model has no place for, named as the catalog reader names it ("grant of C on SQL$TABLES to R1").
void TIbParser::ParseDdlGrant() {
    static const std::pair<const char*, const char*> kObjects[] = {
        {"TABLE", "SQL$TABLES"},         {"VIEW", "SQL$VIEWS"},         {"PROCEDURE", "SQL$PROCEDURES"},
        {"FUNCTION", "SQL$FUNCTIONS"},   {"PACKAGE", "SQL$PACKAGES"},   {"SEQUENCE", "SQL$GENERATORS"},
        {"GENERATOR", "SQL$GENERATORS"}, {"DOMAIN", "SQL$DOMAINS"},     {"EXCEPTION", "SQL$EXCEPTIONS"},
        {"ROLE", "SQL$ROLES"},           {"CHARACTER", "SQL$CHARSETS"}, {"COLLATION", "SQL$COLLATIONS"},
        {"FILTER", "SQL$FILTERS"},       {"DATABASE", "SQL$DATABASE"}};
    const std::string letter = IsKw("CREATE") ? "C" : IsKw("ALTER") ? "L" : "O";
    NextToken();
    if (IsWord("ANY")) NextToken();
    std::string object;
    for (const auto& [word, name] : kObjects)
        if (IsWord(word)) object = name;
    if (object.empty()) SyntaxError("Unknown DDL privilege");
    NextToken();
    if (object == "SQL$CHARSETS") ExpectNext(K("SET"));
    ExpectNext(K("TO"));
    ReadGrantKind(true);
    Expect(tk::Ident);
    const std::string grantee = TokenText;
    NextToken();
    if (IsKw("WITH")) {
        NextToken();
        NextExpect(K("OPTION"));
        NextToken();
    }
    ExpectNext(tk::Terminator);
    Log("Grant: " + letter + " on " + object + " to " + grantee);
    // CREATE DATABASE is kept in the security database (isql-fb -x writes it), never in the database's catalog
    if (Objs && !(letter == "C" && object == "SQL$DATABASE")) Objs->NotCompared.Add("grant of " + letter + " on " + object + " to " + grantee + " not compared",
                                    TMsgManager::kWarning);
}

}  // namespace tarnwick::dbc
