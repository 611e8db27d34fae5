// CREATE COLLATION and ALTER CHARACTER SET ... SET DEFAULT COLLATION, as isql-fb -x writes them.
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

// At COLLATION: name FOR set [FROM [EXTERNAL ('base')|base]] [NO PAD|PAD SPACE]
// [CASE [IN]SENSITIVE] [ACCENT [IN]SENSITIVE] ['options']
void TIbParser::ParseCollation() {
    // Errors of earlier statements may already be counted, so the option loop compares with this
    // value and stops at the first error of this one.
    const int errors = ErrorCount();
    NextExpect(tk::Ident);
    auto c = std::make_unique<TCllData>(Objs);
    c->Name = TokenText;
    c->PadStated = false;
    NextToken();
    // Without FOR the statement is given up here, before anything is reported or added.
    if (!MustBeWord("FOR")) return;
    NextExpect(tk::Ident);
    c->CharSet = UpperCase(TokenText);
    // With no FROM clause the base stays the character set's own name, in upper case.
    c->BaseCollation = c->CharSet;
    NextToken();
    bool namedBase = false;  // FROM name: the server copies that collation's padding
    if (IsWord("FROM")) {
        NextToken();
        if (IsWord("EXTERNAL")) {
            NextExpect(tk::LParen);
            NextExpect(tk::String);
            c->BaseCollation = TokenText;
            NextExpect(tk::RParen);
        } else if (Expect(tk::Ident)) {
            c->BaseCollation = TokenText;
            namedBase = true;
        }
        NextToken();
    }
    // Called at CASE or ACCENT. INSENSITIVE sets the bit, SENSITIVE leaves it as it is, and the
    // current token ends up past the pair.
    auto sensitivity = [this, &c](int bit) {
        NextToken();
        if (IsWord("INSENSITIVE")) c->Attributes |= bit;
        else if (!IsWord("SENSITIVE")) SyntaxError("Missing: SENSITIVE/INSENSITIVE");
        NextToken();
    };
    // The options may come in any order. The last branch does not move to another token, so the
    // raised error count is what ends the loop there.
    while (!AtTerminatorOrEnd() && ErrorCount() == errors) {
        if (IsWord("NO")) {
            NextToken();
            MustBeWord("PAD");
            // NO PAD is kept as PadStated without kPadSpace, which stops the base's padding from
            // being copied below.
            c->PadStated = true;
            NextToken();
        } else if (IsWord("PAD")) {
            NextToken();
            MustBeWord("SPACE");
            c->Attributes |= TCllData::kPadSpace;
            c->PadStated = true;
            NextToken();
        } else if (IsWord("CASE")) {
            sensitivity(TCllData::kCaseInsensitive);
        } else if (IsWord("ACCENT")) {
            sensitivity(TCllData::kAccentInsensitive);
        } else if (Token == tk::String) {
            c->SpecificAttributes = CleanCollationAttributes(TokenText);
            NextToken();
        } else {
            SyntaxError("Unknown token in COLLATION-declaration.");
        }
    }
    // FROM a collation of this script made with NO PAD gives PadStated without kPadSpace; FROM a
    // name that FindCollation does not know gives both. An EXTERNAL base does not come here.
    if (namedBase && !c->PadStated) {
        // A collation of this script pads as it was made; the server's own collations all pad.
        const TCllData* base = Objs ? Objs->FindCollation(c->BaseCollation) : nullptr;
        c->PadStated = !base || base->PadStated;
        if (base ? (base->Attributes & TCllData::kPadSpace) != 0 : true) c->Attributes |= TCllData::kPadSpace;
    }
    Log("Collation: " + c->Name);
    Report(StmtKind::Statement, c->Name, act::Create, ot::Collation);
    if (Objs) Objs->Collations.Add(std::move(c));
    ExpectNext(tk::Terminator);
}

// At CHARACTER: SET name SET DEFAULT COLLATION collation
void TIbParser::ParseAlterCharset() {
    // The words below are checked one after another without stopping; one comparison with this
    // count then drops the whole statement if any was wrong.
    const int errors = ErrorCount();
    NextToken();
    MustBeWord("SET");
    NextExpect(tk::Ident);
    const std::string set = UpperCase(TokenText);
    NextToken();
    MustBeWord("SET");
    NextToken();
    MustBeWord("DEFAULT");
    NextToken();
    MustBeWord("COLLATION");
    NextExpect(tk::Ident);
    const std::string collation = TokenText;
    NextToken();
    if (ErrorCount() > errors) return;
    Log("Character set: " + set);
    Report(StmtKind::Statement, set, act::Alter, ot::CharSet);
    if (Objs) {
        // A default named like the set itself is the same as no entry: UTF8 to UTF8 erases it,
        // UTF8 to UNICODE_CI stores it. Upper case is used for the comparison only, the stored
        // name stays as read.
        if (UpperCase(collation) == set) Objs->CharsetDefaultCollations.erase(set);
        else Objs->CharsetDefaultCollations[set] = collation;
    }
    ExpectNext(tk::Terminator);
}

}  // namespace tarnwick::dbc
