// A script's objects dropped and made again: DROP takes the object out of the schema read (a
// table with its constraints, indices and triggers, as the server drops them), and RECREATE or
// CREATE OR ALTER replaces an earlier definition, as the server does.
#include "tarnwick/DBComparer/ib_parser.h"

#include <vector>

#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {
template <class T>
void RemoveNamed(TObjList<T>& list, const std::string& name) {
    if (const T* o = list.Find(name)) list.Remove(o);
}
template <class T>
void RemoveOfTable(TObjList<T>& list, const std::string& table) {
    std::vector<const T*> gone;
    for (const auto& [k, o] : list)
        if (SameText(o->TableName, table)) gone.push_back(o.get());
    for (const T* o : gone) list.Remove(o);
}
}  // namespace

void TIbParser::Undefine(std::uint8_t type, const std::string& name) {
    if (!Objs) return;
    switch (type) {
        case ot::Table:
            RemoveOfTable(Objs->Constraints, name);
            RemoveOfTable(Objs->Indices, name);
            RemoveOfTable(Objs->Triggers, name);
            RemoveNamed(Objs->Tables, name);
            break;
        case ot::View: RemoveNamed(Objs->Views, name); break;
        case ot::Procedure: RemoveNamed(Objs->Procedures, name); break;
        case ot::Trigger: RemoveNamed(Objs->Triggers, name); break;
        case ot::Domain: RemoveNamed(Objs->Domains, name); break;
        case ot::Exception: RemoveNamed(Objs->Exceptions, name); break;
        case ot::Index: RemoveNamed(Objs->Indices, name); break;
        case ot::Generator: RemoveNamed(Objs->Generators, name); break;
        case ot::Collation: RemoveNamed(Objs->Collations, name); break;
        case ot::Package: RemoveNamed(Objs->Packages, name); break;
        case ot::Role: if (const TRolData* r = Objs->FindRole(name)) Objs->Roles.Remove(r); break;
        case ot::Function:
            RemoveNamed(Objs->PsqlFunctions, name);
            RemoveNamed(Objs->Functions, name);
            break;
        default: break;
    }
}

}  // namespace tarnwick::dbc
