#include "tarnwick/DBComparer/grant.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_roles.h"

namespace tarnwick::dbc {

std::unique_ptr<TGntData> TGntData::ColumnGrant(int privilege, std::vector<std::string> columns) const {
    auto c = std::make_unique<TGntData>(Objs);
    c->Line = Line;
    c->GrantObject = GrantObject;
    c->GrantObjectKind = GrantObjectKind;
    c->Grantee = Grantee;
    c->GranteeKind = GranteeKind;
    c->GrantOption = GrantOption;
    c->Category = Category;
    c->Privileges = privilege;
    c->Columns = std::move(columns);
    return c;
}

std::string TGntData::PrivilegeText() const {
    if ((Privileges & priv::All) == priv::All && !(Privileges & priv::Execute)) return "ALL";
    static const std::pair<int, const char*> kWords[] = {
        {priv::Select, "SELECT"}, {priv::Insert, "INSERT"}, {priv::Update, "UPDATE"},
        {priv::Delete, "DELETE"}, {priv::References, "REFERENCES"}, {priv::Execute, "EXECUTE"}};
    // A Firebird script writes them in one order, whatever order they were granted in.
    static const std::pair<int, const char*> kFirebirdWords[] = {
        {priv::Delete, "DELETE"}, {priv::Insert, "INSERT"}, {priv::Select, "SELECT"},
        {priv::Update, "UPDATE"}, {priv::References, "REFERENCES"}, {priv::Execute, "EXECUTE"}};
    const TDatabaseType kind = GetDatabaseType();
    const bool firebird = kind == TDatabaseType::dbInterBase || kind == TDatabaseType::dbAbstract;
    std::string r;
    for (const auto& [bit, word] : firebird ? kFirebirdWords : kWords)
        if (Privileges & bit) r += (r.empty() ? "" : ", ") + std::string(word);
    return r;
}

std::string TGntData::GetDDL() const {
    if (GetDatabaseType() != TDatabaseType::dbInterBase) {
        std::string other = OtherGrantText(*this);
        if (!other.empty()) return other;
    }
    return GetFirebirdDDL();
}

std::string TGntData::GetFirebirdDDL() const {
    std::string r = "GRANT ";
    if (GrantObjectKind == 13) {
        r += QuoteName(GrantObject) + " TO " + QuoteName(Grantee);
        return GrantOption ? r + " WITH ADMIN OPTION" : r;
    }
    r += PrivilegeText();
    if (!Columns.empty()) {
        r += " (";
        for (std::size_t i = 0; i < Columns.size(); ++i) r += (i ? ", " : "") + QuoteName(Columns[i]);
        r += ")";
    }
    r += " ON ";
    if (GrantObjectKind == 5) r += "PROCEDURE ";
    r += QuoteName(GrantObject) + " TO ";
    switch (GranteeKind) {
        case 1: r += "VIEW "; break;
        case 2: r += "TRIGGER "; break;
        case 5: r += "PROCEDURE "; break;
        default: break;
    }
    r += Grantee == "PUBLIC" ? Grantee : QuoteName(Grantee);
    return GrantOption ? r + " WITH GRANT OPTION" : r;
}

bool ComparedWith(const TGntData& grant, const TObjs& otherSide) {
    return !grant.OwnerGrant || otherSide.SourceKind != 2;
}

}  // namespace tarnwick::dbc
