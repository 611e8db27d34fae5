// Exceptions: a changed message is ALTER EXCEPTION.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/DBComparer/other_run_texts.h"

namespace tarnwick::dbc {

// Goes by the plan, so Plan must have run first: an exception it did not mark as gone stays in the
// target.
void TDBComparer::DropExceptions() {
    Banner banner(*this, "/* Drop Exception... */");
    for (const auto& [k, e] : T().Exceptions)
        if (Gone(e.get())) {
            banner();
            AddKindText(RunDropText(*e), *e, ot::Exception, act::Drop);
        }
}

void TDBComparer::CreateException(const TDbObj& e) {
    // The insert is tested last, so only an exception that passes the other two tests is marked as
    // made, and a second call for it writes nothing.
    if (!ToCreate(&e) || !Writes(&e, coException) || !exceptionsMade_.insert(&e).second) return;
    AddKindText(RunCreateText(e), e, ot::Exception, act::Create);
    Describe(&e);
}

// Looks at direct dependencies only; CreateException turns away those already made.
void TDBComparer::CreateUsedExceptions(const TDbObj& user) {
    for (const auto& d : user.DependsOn)
        if (d->RefObject->ObjectKind == ok::Exception) CreateException(*d->RefObject);
}

void TDBComparer::CreateExceptions() {
    {
        Banner banner(*this, "/* Create Exception... */");
        // Exceptions already made for a user are skipped before banner() is reached.
        for (const auto& [k, e] : M().Exceptions)
            if (ToCreate(e.get()) && !exceptionsMade_.count(e.get())) {
                banner();
                CreateException(*e);
            }
    }
    Banner banner(*this, "/* Alter Exception... */");
    for (const auto& [k, e] : M().Exceptions) {
        // The comma expression calls banner() only after the three tests pass. For a target other
        // than InterBase the text is empty, which AddKindText turns into a "not supported"
        // comment.
        if (Has(coException) && !ToCreate(e.get()) && !Same(e.get()) && (banner(), true))
            AddKindText(T().DatabaseType != TDatabaseType::dbInterBase
                            ? std::string()
                            : "ALTER EXCEPTION " + e->GetQuotedName() + " " + e->MessageLiteral(),
                        *e, ot::Exception, act::Alter);
        if (Has(coException) && Kept(e.get())) Describe(e.get());
    }
}

}  // namespace tarnwick::dbc
