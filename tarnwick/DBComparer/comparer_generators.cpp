// Generators (sequences on Oracle).
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/target_server.h"

namespace tarnwick::dbc {

void TDBComparer::CreateGenerator(const TDbObj& g) {
    // A generator the target already has is never created here, and a different increment is left
    // to AlterGenerators. The insert comes last, so one that is not to be written is not marked as
    // made.
    if (g.Counterpart || !Writes(&g, coGenerator) || !generatorsMade_.insert(&g).second) return;
    AddKindText(RunCreateText(g), g, ot::Generator, act::Create);
    Describe(&g);
}

// Makes the generators an object uses directly before their own phase, which then passes over them
// through generatorsMade_.
void TDBComparer::CreateUsedGenerators(const TDbObj& user) {
    for (const auto& d : user.DependsOn)
        if (d->RefObject->ObjectKind == ok::Generator) CreateGenerator(*d->RefObject);
}

void TDBComparer::CreateGenerators() {
    Banner banner(*this, "/* Create generator... */");
    KindComment sequences(*this, TDatabaseType::dbOracle, "/* Create sequence... */");
    for (const auto& [k, g] : M().Generators)
        if (!g->Counterpart && !generatorsMade_.count(g.get())) {
            banner();
            sequences();
            CreateGenerator(*g);
        }
}

void TDBComparer::AlterGenerators() {
    if (!Firebird() || OldServer(TargetServer(T()))) return;
    for (const auto& [k, g] : M().Generators) {
        const auto* t = static_cast<const TGnrData*>(g->Counterpart);
        // A null t means a new generator, which has nothing to alter. Only the increment is
        // compared: 1 in the target and 10 in the master gives INCREMENT BY 10, equal values give
        // nothing.
        if (!t || Gone(t) || g->Increment == t->Increment) continue;
        Add("ALTER SEQUENCE " + g->GetQuotedName() + " INCREMENT BY " + std::to_string(g->Increment), ot::Generator,
            act::Alter, g->Name);
    }
}

// In the DELETE form the name is a value in a system table row, so it is written as a string
// literal and not as a quoted identifier. That text carries its own comment because it bypasses
// AddKindText, which would put DropLine in front.
void TDBComparer::DropGenerators() {
    Banner banner(*this, "/* Drop generator... */");
    KindComment sequences(*this, TDatabaseType::dbOracle, "/* Drop sequence... */");
    for (const auto& [k, g] : T().Generators)
        if (Gone(g.get())) {
            banner();
            sequences();
            // InterBase before Firebird drops a generator by deleting its row.
            if (Firebird() && TargetServer(T()) <= st_InterBase_6x)
                Add("/* Drop generator: " + g->GetQuotedName() + " */\nDELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = " +
                        QuoteLiteral(g->Name),
                    ot::Generator, act::Drop, g->Name);
            else
                AddKindText(RunDropText(*g), *g, ot::Generator, act::Drop);
        }
}

}  // namespace tarnwick::dbc
