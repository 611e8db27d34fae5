// Routines typed by view columns. A new procedure, function or package header with a parameter
// TYPE OF COLUMN of a view cannot be made before the view: its stub is written once the views are.
#include <string_view>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/package.h"
#include "tarnwick/DBComparer/procedure.h"
#include "tarnwick/DBComparer/psql_function.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

bool IsView(const TDbObj* r) {
    if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
    return r && r->ObjectKind == ok::View;
}

bool ParamsTypedByView(const TFieldList& l) {
    for (const auto& f : l.Items())
        for (const auto& d : f->DependsOn)
            if (IsView(d->RefObject)) return true;
    return false;
}

// The relations a package header names in TYPE OF COLUMN (quoted names as written), read past
// comments and literals.
std::vector<std::string> TypeOfRelations(std::string_view text) {
    const std::vector<THeaderToken> tokens = HeaderTokens(text);
    auto word = [&tokens](std::size_t i, const char* w) { return tokens[i].bare && tokens[i].text == w; };
    std::vector<std::string> names;
    for (std::size_t i = 2; i + 1 < tokens.size(); ++i)
        if (word(i - 2, "TYPE") && word(i - 1, "OF") && word(i, "COLUMN") && !tokens[i + 1].text.empty())
            names.push_back(tokens[i + 1].text);
    return names;
}

}  // namespace

bool TDBComparer::TypedByView(const TDbObj& o) {
    if (!Has(coView)) return false;
    switch (o.ObjectKind) {
        case ok::Procedure: {
            const auto& p = static_cast<const TPrcData&>(o);
            return ParamsTypedByView(p.InputParams) || ParamsTypedByView(p.OutputParams);
        }
        case ok::PsqlFunction: {
            const auto& f = static_cast<const TFncData&>(o);
            if (ParamsTypedByView(f.InputParams)) return true;
            if (f.ReturnValue)
                for (const auto& d : f.ReturnValue->DependsOn)
                    if (IsView(d->RefObject)) return true;
            return false;
        }
        case ok::Package:
            for (const std::string& n : TypeOfRelations(static_cast<const TFbPkgData&>(o).Header))
                if (IsView(M().FindRelation(n))) return true;
            return false;
        default: return false;
    }
}

void TDBComparer::CreateRoutinesAfterViews() {
    if (afterViews_.empty()) return;
    Comment("/* Create routines typed by view columns... */");
    for (const auto& [k, p] : M().Procedures) {
        if (!afterViews_.count(p.get())) continue;
        AddKindText(EmptyProcedureText(*p, true), *p, ot::Procedure, act::CreateEmpty, StmtKind::Procedure);
        Describe(p.get());
        DescribeNewFields(p->InputParams);
        DescribeNewFields(p->OutputParams);
    }
    for (const auto& [k, f] : M().PsqlFunctions) {
        if (!afterViews_.count(f.get())) continue;
        Add(FunctionText(*f, true, true), ot::Function, act::CreateEmpty, f->Name, StmtKind::Procedure);
        Describe(f.get());
        DescribeNewFields(f->InputParams);
    }
    for (const auto& [k, p] : M().Packages) {
        if (!afterViews_.count(p.get())) continue;
        Add(p->HeaderDDL(), ot::Package, act::Create, p->Name, StmtKind::Package);
        Describe(p.get());
    }
}

}  // namespace tarnwick::dbc
