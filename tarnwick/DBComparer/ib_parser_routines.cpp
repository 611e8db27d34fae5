// Firebird 3 routines of a script: PSQL functions (CREATE [OR ALTER] FUNCTION, and the ALTER
// FUNCTION isql-fb -x writes each body with), packages (CREATE PACKAGE, CREATE PACKAGE BODY) and
// the events of DDL triggers.
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

void TIbParser::ParsePackageOrFunction(bool alter) {
    if (IsWord("PACKAGE")) return ParsePackage();
    NextExpect(tk::Ident);
    const std::string name = TokenText;
    TFncData* existing = Objs ? Objs->FindPsqlFunction(name) : nullptr;
    if (existing && redefine_ && !alter) {  // RECREATE FUNCTION: made anew
        Undefine(ot::Function, name);
        existing = nullptr;
    }
    if (existing && !alter) SyntaxError("Function defined twice");
    auto fresh = existing ? nullptr : std::make_unique<TFncData>(Objs);
    TFncData& fn = existing ? *existing : *fresh;
    fn.Name = name;
    fn.Source.clear();
    fn.ClearParams();
    Log("Function: " + name);
    NextToken();
    if (Token == tk::LParen) {
        NextToken();
        while (AtName()) {
            auto f = ParseColumn(&fn);
            f->Position = static_cast<int>(fn.InputParams.Count());
            fn.InputParams.Add(std::move(f));
            if (Token != tk::Comma) break;
            NextToken();
        }
        ExpectNext(tk::RParen);
    }
    Expect(K("RETURNS"));
    NextToken();
    UnlinkDependencies(fn.ReturnValue.get());
    fn.ReturnValue = std::make_unique<TFldData>(Objs);
    fn.ReturnValue->Parent = &fn;
    ReadDataType(*fn.ReturnValue, false);
    fn.Deterministic = IsWord("DETERMINISTIC") || IsKw("DETERMINISTIC");
    if (fn.Deterministic) NextToken();
    if (IsKw("EXTERNAL") || IsWord("EXTERNAL")) {
        // A function of an external engine (UDR): no body of its own to compare.
        SkipStatement();
        ExpectNext(tk::Terminator);
        if (Objs && existing) Objs->PsqlFunctions.Remove(existing);
        if (Objs) Objs->NotCompared.Add("external engine function " + name + " not compared", TMsgManager::kWarning);
        return;
    }
    Expect(K("AS"));
    fn.Source = ReadBody();
    fn.SourceLine = bodyLine_;
    fn.SourceColumn = bodyColumn_;
    fn.SourceScript = ScriptName;
    Report(StmtKind::Procedure, name, existing ? act::Alter : act::Create, ot::Function);
    if (fresh && Objs) Objs->PsqlFunctions.Add(std::move(fresh));
    ExpectNext(tk::Terminator);
}

// PACKAGE name AS BEGIN ... END, or PACKAGE BODY name AS BEGIN ... END: a header made anew drops
// the body, as the server does.
void TIbParser::ParsePackage() {
    NextToken();
    const bool body = IsWord("BODY");
    if (body) NextToken();
    Expect(tk::Ident);
    const std::string name = TokenText;
    NextExpect(K("AS"));
    TFbPkgData* existing = Objs ? Objs->FindPackage(name) : nullptr;
    auto fresh = existing ? nullptr : std::make_unique<TFbPkgData>(Objs);
    TFbPkgData& p = existing ? *existing : *fresh;
    p.Name = name;
    Log(std::string(body ? "Package body: " : "Package: ") + name);
    const std::string text = ReadBody();
    if (body) {
        if (!existing && Objs) SyntaxError("Package body without its header");
        p.Source = text;
        p.SourceLine = bodyLine_;
        p.SourceColumn = bodyColumn_;
        p.SourceScript = ScriptName;
    } else {
        p.Header = text;
        p.Source.clear();
        p.HeaderLine = bodyLine_;
        p.HeaderColumn = bodyColumn_;
        p.SourceScript = ScriptName;
    }
    Report(StmtKind::Package, name, existing ? act::Alter : act::Create, ot::Package);
    if (fresh && Objs && !body) Objs->Packages.Add(std::move(fresh));
    ExpectNext(tk::Terminator);
}

// After BEFORE / AFTER: ANY DDL STATEMENT, or DDL events joined by OR; false (nothing read) at a
// table trigger's event.
bool TIbParser::ReadDdlEvents(TTrgData& t, int after) {
    if (!(IsKw("CREATE") || IsKw("ALTER") || IsKw("DROP") || IsKw("ANY") || IsWord("ANY"))) return false;
    std::uint64_t type = static_cast<std::uint64_t>(kDdlTriggerType) | (after ? 1u : 0u);
    for (;;) {
        // The words up to the next OR, POSITION or AS make one event.
        std::string event;
        while (Token != tk::Eof && Token != tk::Terminator && !IsKw("OR") && !IsKw("POSITION") && !IsKw("AS")) {
            event += (event.empty() ? "" : " ") + UpperCase(TokenText);
            NextToken();
        }
        const std::uint64_t bit = DdlEventBit(event);
        if (!bit) SyntaxError("Unknown DDL event: " + event);
        type |= bit;
        if (!IsKw("OR")) break;
        NextToken();
    }
    t.DdlEvent = DdlEventText(type);
    t.DBEvent.clear();
    return true;
}

}  // namespace tarnwick::dbc
