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

void TDBComparer::CreateIndices() {
    Banner banner(*this, "/* Create index... */");
    for (const auto& [k, i] : M().Indices)
        if (!i->Counterpart && !InMySQLTableText(i->TableName, true)) {
            banner();
            Add(i->GetDDL(), ot::Index, act::Create, i->Name);
            Describe(i.get());
        }
}

void TDBComparer::AlterIndices() {
    // Changed indices, dropped earlier, are made again here.
    Banner banner(*this, "/* Alter index (Drop, Create)... */");
    for (const auto& [k, i] : M().Indices)
        if (i->Counterpart && Gone(i->Counterpart) && !InMySQLTableText(i->TableName, true)) {
            banner();
            Add(i->GetDDL(), ot::Index, act::Create, i->Name);
            Describe(i.get());
        }
    // A created index is active: one the master keeps inactive is made so again.
    for (const auto& [k, i] : M().Indices) {
        const auto* t = static_cast<const TIdxData*>(i->Counterpart);
        if (ToCreate(i.get()) ? !i->Active : t->Active != i->Active) {
            if (!ToCreate(i.get())) banner();
            AddKindText(RunIndexActivityText(*i, i->Active), *i, ot::Index, act::Alter);
        }
    }
    DescribeKept(M().Indices);
}

}  // namespace tarnwick::dbc
