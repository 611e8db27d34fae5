// External functions: new ones are declared early (domains and bodies may call them), changed
// ones are dropped and declared again, target-only ones dropped once nothing uses them.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_run_texts.h"

namespace tarnwick::dbc {

void TDBComparer::DeclareFunctions() {
    Banner banner(*this, "/* Declare UDF */");
    for (const auto& [k, f] : M().Functions)
        if (!f->Counterpart && Writes(f.get(), coFunction)) {
            banner();
            AddKindText(RunCreateText(*f), *f, ot::Function, act::Create);
            Describe(f.get());
        }
}

void TDBComparer::AlterFunctions() {
    Banner banner(*this, "/* Alter UDF(Drop/Declare) */");
    for (const auto& [k, f] : M().Functions) {
        if (!f->Counterpart) continue;
        if (Gone(f->Counterpart)) {
            banner();
            EmptyFunctionUsers(f->Counterpart);
            AddKindText(RunDropText(*f), *f, ot::Function, act::Drop);
            AddKindText(RunCreateText(*f), *f, ot::Function, act::Create);
        }
        Describe(f.get());
    }
}

void TDBComparer::DropFunctions() {
    Banner banner(*this, "/* Drop UDF */");
    for (const auto& [k, f] : T().Functions)
        if (!f->Counterpart) {
            banner();
            DropComputedUsers(f.get());
            AddKindText(RunDropText(*f), *f, ot::Function, act::Drop);
        }
}

}  // namespace tarnwick::dbc
