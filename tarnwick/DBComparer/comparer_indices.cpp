// Indices: a changed index is dropped and created again; its activity alone is ALTER INDEX.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_run_texts.h"

namespace tarnwick::dbc {

void TDBComparer::DropIndices() {
    Banner banner(*this, "/* Drop Index... */");
    for (const auto& [k, i] : T().Indices)
        if (Gone(i.get()) && !Gone(T().FindTable(i->TableName))) {
            banner();
            // The drop runs on a fresh attachment: the old one may still hold the index in use.
            if (Firebird()) SQLExec->AddConnect();
            AddKindText(RunDropText(*i), *i, ot::Index, act::Drop);
        }
}

void TDBComparer::CreateIndex(const TIdxData& i) {
    Add(i.GetDDL(), ot::Index, act::Create, i.Name);
    // A created index is active: one the master keeps inactive is switched off at once.
    if (!i.Active) AddKindText(RunIndexActivityText(i, false), i, ot::Index, act::Alter);
    Describe(&i);
}

void TDBComparer::CreateIndices() {
    Banner banner(*this, "/* Create index... */");
    for (const auto& [k, i] : M().Indices)
        if (!i->Counterpart && !InMySQLTableText(i->TableName, true)) {
            banner();
            CreateIndex(*i);
        }
}

void TDBComparer::AlterIndices() {
    // Changed indices, dropped earlier, are made again here.
    Banner banner(*this, "/* Alter index (Drop, Create)... */");
    for (const auto& [k, i] : M().Indices)
        if (i->Counterpart && Gone(i->Counterpart) && !InMySQLTableText(i->TableName, true)) {
            banner();
            CreateIndex(*i);
        }
    for (const auto& [k, i] : M().Indices) {
        const auto* t = static_cast<const TIdxData*>(i->Counterpart);
        const bool made = InMySQLTableText(i->TableName, true) && ToCreate(i.get());
        if (made ? !i->Active : t && !Gone(t) && t->Active != i->Active) {
            if (t) banner();
            AddKindText(RunIndexActivityText(*i, i->Active), *i, ot::Index, act::Alter);
        }
    }
    DescribeKept(M().Indices);
}

}  // namespace tarnwick::dbc
