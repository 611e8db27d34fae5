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

}  // namespace tarnwick::dbc
