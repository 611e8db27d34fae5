// The table attributes of the other server kinds that a script may state after CREATE TABLE's
// name or column list: MySQL's ENGINE=, PACK_KEYS=, [DEFAULT] CHARSET=, PostgreSQL's WITH OIDS,
// Oracle's OF type, NESTED TABLE ... STORE AS, physical attributes, TABLESPACE, COMPRESS,
// NOLOGGING, STORAGE, CLUSTER, LOB and PARTITION BY RANGE. Values keep their source text.
#include "tarnwick/DBComparer/ib_parser.h"

#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

// The current token as the script spells it, cut from TokenStart to the read position pos_; call
// it before NextToken moves both on.
std::string TIbParser::RawToken() const { return Trim(SourceRange(TokenStart, pos_)); }

// Called with the attribute's word still current: steps off it, skips an optional "=", and leaves
// the token after the value current. ENGINE=InnoDB and ENGINE InnoDB both give "InnoDB".
std::string TIbParser::ReadAttributeValue() {
    NextToken();
    if (Token == tk::Equal) NextToken();
    // Token codes from tk::FirstKeyword up are keywords, so a value that happens to be a keyword
    // is accepted too.
    if (Token != tk::Ident && Token != tk::String && Token != tk::Integer && Token < tk::FirstKeyword) {
        SyntaxError("Missing: value");
        return {};
    }
    std::string v = RawToken();
    NextToken();
    return v;
}

std::string TIbParser::ReadParensAtToken() {
    // Back to where the "(" token began, so the text is read whole with its parentheses.
    pos_ = TokenStart;
    // Line and column go back together with pos_, or positions counted from here on would be off.
    line_ = TokenLine;
    column_ = TokenColumn;
    std::string r = ReadParenthesized();
    NextToken();
    return r;
}

// For a clause whose word is still current; where "(" is already the current token,
// ReadParensAtToken is called directly.
std::string TIbParser::ReadClauseParens() {
    NextToken();
    if (Token != tk::LParen) {
        SyntaxError("Missing: (");
        return {};
    }
    return ReadParensAtToken();
}

int TIbParser::ReadAttributeNumber() {
    NextToken();
    if (Token == tk::Equal) NextToken();
    // A missing number or one outside 0 to 1000000 gives 0, so the cast to int cannot overflow:
    // PCTFREE 10 gives 10, PCTFREE 2000000 gives 0.
    const int n = Expect(tk::Integer) && IntValue >= 0 && IntValue <= 1000000 ? static_cast<int>(IntValue) : 0;
    NextToken();
    return n;
}

// Returns true once a word is taken as an attribute, even if its clause is malformed, and false
// with the token untouched otherwise. With head set only OF and NESTED are taken.
bool TIbParser::ReadTableAttribute(TTblData& t, bool head) {
    if (head && IsWord("OF")) {
        t.OfType = ReadAttributeValue();
    } else if (IsWord("NESTED")) {
        NextToken();
        if (MustBeWord("TABLE")) t.NestedTable = ReadAttributeValue();
        if (IsWord("STORE")) {
            NextToken();
            if (MustBeWord("AS")) t.StoreAs = ReadAttributeValue();
        }
    } else if (head) {
        return false;
    } else if (IsWord("ENGINE")) {
        t.MySQLOptions.Engine = ReadAttributeValue();
    } else if (IsWord("PACK_KEYS")) {
        t.MySQLOptions.PackKeys = ReadAttributeValue();
    } else if (IsWord("DEFAULT") || IsWord("CHARSET") || IsWord("CHARACTER")) {
        if (IsWord("DEFAULT")) NextToken();
        // CHARACTER SET utf8 and CHARSET=utf8 both reach ReadAttributeValue with their last word
        // current, as it steps off that word itself.
        if (IsWord("CHARACTER")) {
            NextToken();
            if (!MustBeWord("SET")) return true;
        } else if (!MustBeWord("CHARSET")) {
            return true;
        }
        t.MySQLOptions.DefaultCharset = ReadAttributeValue();
    } else if (IsWord("WITH") || IsWord("WITHOUT")) {
        // The flag is read before NextToken, since IsWord tests the current token.
        t.WithOids = IsWord("WITH");
        NextToken();
        MustBeWord("OIDS");
        NextToken();
    } else if (IsWord("TABLESPACE")) {
        t.TableSpaceName = ReadAttributeValue();
    } else if (IsWord("PCTFREE")) {
        t.TableSpace.PctFree = ReadAttributeNumber();
    } else if (IsWord("PCTUSED")) {
        t.TableSpace.PctUsed = ReadAttributeNumber();
    } else if (IsWord("INITRANS")) {
        t.TableSpace.IniTrans = ReadAttributeNumber();
    } else if (IsWord("MAXTRANS")) {
        t.TableSpace.MaxTrans = ReadAttributeNumber();
    } else if (IsWord("STORAGE")) {
        t.Storage = " " + ReadClauseParens();
    } else if (IsWord("COMPRESS") || IsWord("NOCOMPRESS")) {
        t.Compress = IsWord("COMPRESS");
        NextToken();
    } else if (IsWord("NOLOGGING") || IsWord("LOGGING")) {
        t.NoLogging = IsWord("NOLOGGING");
        NextToken();
    } else if (IsWord("CLUSTER")) {
        NextExpect(tk::Ident);
        // The name is taken first because ReadClauseParens steps past it: CLUSTER c (a, b) gives
        // "c" and " (a, b)".
        t.ClusterName = RawToken();
        t.ClusterColumns = " " + ReadClauseParens();
    } else if (IsWord("LOB")) {
        // LOB (columns) STORE AS [segment] [(storage)]
        std::string clause = " " + ReadClauseParens();
        if (MustBeWord("STORE")) NextToken();
        if (MustBeWord("AS")) NextToken();
        clause += " STORE AS";
        if (Token == tk::Ident) {
            clause += " " + RawToken();
            NextToken();
        }
        if (Token == tk::LParen) clause += " " + ReadParensAtToken();
        // LOB (doc) STORE AS seg (CHUNK 8192) is kept as " (doc) STORE AS seg (CHUNK 8192)",
        // without the word LOB.
        t.LobClause = clause;
    } else if (IsWord("PARTITION")) {
        NextToken();
        if (MustBeWord("BY")) NextToken();
        if (!MustBeWord("RANGE")) return true;
        t.PartitionColumns = ReadClauseParens();
        // ReadClauseParens has already moved to the token after the column list, so the partition
        // list's "(" is current here.
        if (Token == tk::LParen) t.Partitions = ReadParensAtToken();
        else SyntaxError("Missing: (");
    } else {
        return false;
    }
    return true;
}

// Takes attributes in any order and stops at the first token that is none, leaving it for the
// caller. The loop ends only because each true result has consumed at least one token; a new
// branch must do so too.
void TIbParser::ReadTableAttributes(TTblData& table, bool head) {
    while (!AtTerminatorOrEnd() && ReadTableAttribute(table, head)) {
    }
}

}  // namespace tarnwick::dbc
