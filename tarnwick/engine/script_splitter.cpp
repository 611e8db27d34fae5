/*
 * Groups the reader's tokens into statements and hands each to the sink with its kind, object name
 * and position. Run waits for a first word, Classify reads the words that decide the kind and
 * name, and CollectBody or CollectToTerminator reads the rest. Both finish in Complete or CutOff,
 * which call the sink while reader.statementText still holds the text and clear it afterwards. The
 * reader must have been started before Run. Its terminator, flags and counters are shared state
 * that this code changes as it goes.
 */
#include "tarnwick/engine/script_splitter.h"

#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>

namespace tarnwick {

// Leaves currentDatabaseName, lastInsertTarget and the reader untouched; the reader has its own
// Start.
void ScriptSplitter::ResetRun() {
    statementKind = kind::Plain;
    objectName.clear();
    exceptionText.clear();
    statementStart = 0;
    createOrAlter = false;
    hasConnectStatement = false;
    uvaBlockCount = executeBlockCount = 0;
}

// Stops at the end of the source or as soon as the sink no longer runs, which is checked between
// statements. A string or punctuation before the first word starts no statement, but its text
// stays in front of the next one.
void ScriptSplitter::Run(SplitterSink& sink) {
    sink_ = &sink;
    while (!reader.AtEnd() && sink.IsRunning()) {
        reader.NextToken();
        if (reader.tokenKind == tkWord) {
            statementStart = reader.tokenStart;
            // Switched on after the first word, so comments and blanks inside a statement are kept
            // while those ahead of it are dropped.
            reader.keepComments = true;
            Classify();
            reader.keepComments = false;
        } else if (reader.tokenKind == tkDirective) {
            statementStart = reader.tokenStart;
            SplitStatement s;
            s.kind = kind::Directive;
            s.start = statementStart;
            s.end = reader.charCount;
            s.line = reader.lineNumber;
            sink.DirectiveRead(s);
            statementKind = kind::Plain;
            // A directive is handed over without passing through Complete, so its text has to be
            // cleared here or it would lead the next statement.
            reader.statementText.clear();
        }
    }
    // Only a comment or a directive was left open: what followed it is lost all the same.
    if (reader.AtEnd() && reader.openTokenLine != 0 && sink.IsRunning()) CutOff();
}

// Never reads past a terminator or the end, so looking for a name in a short statement cannot
// swallow the start of the next one. True means a token was read, and that token may itself be the
// terminator.
bool ScriptSplitter::Next() {
    if (AtTerminatorOrEnd()) return false;
    reader.NextToken();
    return true;
}

// Gives an empty string for a token that is no word. That token is consumed all the same, and the
// empty string matches no entry of the tables below.
std::string ScriptSplitter::NextWord() {
    if (!Next() || reader.tokenKind != tkWord) return {};
    return UpperCase(reader.tokenText);
}

// Rule A accepts a string, a quoted name or a word, B a quoted name or a word, and C a string or a
// quoted name. The name keeps its quotes as written. A token that does not fit is consumed and
// leaves objectName empty.
void ScriptSplitter::NameRule(int rule) {
    objectName.clear();
    if (!Next()) return;
    TokenKind k = reader.tokenKind;
    bool ok = rule == 'A'   ? (k == tkString || k == tkQuotedName || k == tkWord)
              : rule == 'B' ? (k == tkQuotedName || k == tkWord)
                            : (k == tkString || k == tkQuotedName);
    if (ok) objectName = reader.tokenText;
}

// Reads on from SET and finishes the statement itself. SET TERM takes effect at once, because the
// next token must already be cut with the new terminator.
void ScriptSplitter::ClassifySet() {
    std::string w = NextWord();
    if (w == "TERM") {
        // The new terminator must be a word token; anything else is no SET TERM.
        if (!Next() || reader.tokenKind != tkWord) {
            statementKind = kind::Plain;
            CollectToTerminator();
            return;
        }
        reader.previousTerminator = reader.terminator;
        reader.terminator = reader.tokenText;
        // For "SET TERM ^ ;" the terminator is now ^, so the semicolon arrives as a word. That is
        // why it is compared by text with the previous terminator and not by token kind.
        reader.NextToken();
        // The new terminator stays in force even when this error is reported.
        if (sink_->IsExecuting() && reader.tokenText != reader.previousTerminator)
            sink_->ReportError("Incorrect SET TERM statement!", false);
        statementKind = kind::Plain;   // SET TERM (60) is never added or executed
        // SET TERM never reaches Complete, so its text is dropped here and kept out of the next
        // statement.
        reader.statementText.clear();
        statementStart = reader.charCount;
        return;
    }
    static const struct { const char* word; std::uint8_t code; } kSet[] = {
        {"DOCUMENTATION", kind::SetDocumentation}, {"GENERATOR", kind::SetGenerator},
        {"AUTODDL", kind::SetAutoDDL}, {"AUTO", kind::SetAutoDDL},
        {"STOPONERROR", kind::SetStopOnError}, {"SQL", kind::SetSqlDialect},
        {"NAMES", kind::SetNames}, {"STATISTICS", kind::SetStatistics},
        {"BLOBFILE", kind::SetBlobFile}, {"PARAMFILE", kind::SetParamFile},
        {"CLIENTLIB", kind::SetClientLib}, {"GARBAGE_COLLECT", kind::SetGarbageCollect},
        {"TRPARAMS", kind::SetTRParams}};
    statementKind = kind::SetOther;
    for (const auto& e : kSet)
        if (w == e.word) statementKind = e.code;
    // Takes whatever follows the deciding word: "SET GENERATOR G TO 5" gives the name G, "SET SQL
    // DIALECT 3" gives DIALECT.
    NameRule('A');
    CollectToTerminator();
}

namespace {
struct WordKind {
    const char* word;
    std::uint8_t code;
};

// The comparison is exact, so w must already be in upper case.
std::uint8_t Lookup(const std::string& w, std::initializer_list<WordKind> table,
                    std::uint8_t otherwise = kind::Plain) {
    for (const auto& e : table)
        if (w == e.word) return e.code;
    return otherwise;
}
}  // namespace

// Expects the reader on the first word of a statement. Branches with a special name call NameRule
// themselves and leave rule at 0; setting both would consume one token too many.
void ScriptSplitter::Classify() {
    createOrAlter = false;
    objectName.clear();
    statementKind = kind::Plain;
    const std::string first = UpperCase(reader.tokenText);
    char rule = 0;   // the object-name rule that follows the deciding words
    // PSQL functions and packages have no kind code of their own, but a body all the same.
    bool module = false;
    auto isModule = [&module](const std::string& w) {
        module = w == "FUNCTION" || w == "PACKAGE";
        return w;
    };

    if (first == "SET") {
        ClassifySet();
        return;
    } else if (first == "CREATE") {
        std::string w = isModule(NextWord());
        statementKind = Lookup(w, {{"TABLE", kind::CreateTable}, {"VIEW", kind::CreateView},
                                   {"DOMAIN", kind::CreateDomain}, {"TRIGGER", kind::CreateTrigger},
                                   {"PROCEDURE", kind::CreateProcedure},
                                   {"EXCEPTION", kind::CreateException}, {"USER", kind::CreateUser},
                                   {"DATABASE", kind::CreateDatabase},
                                   {"GENERATOR", kind::CreateGenerator},
                                   {"SEQUENCE", kind::CreateGenerator}, {"ROLE", kind::CreateRole},
                                   {"SHADOW", kind::CreateShadow}, {"INDEX", kind::CreateIndex}});
        // The word INDEX must be consumed before the name is read. In "CREATE UNIQUE DESC INDEX
        // I1" w2 is DESC and one more word is read; without a direction w2 is INDEX itself.
        if (w == "UNIQUE") {
            std::string w2 = NextWord();
            if (w2 == "ASCENDING" || w2 == "ASC" || w2 == "DESC" || w2 == "DESCENDING") NextWord();
            statementKind = kind::CreateIndex;
        } else if (w == "GLOBAL") {
            // The second word is read only when the first one fits.
            if (NextWord() == "TEMPORARY" && NextWord() == "TABLE") statementKind = kind::CreateTable;
        } else if (w == "DESCENDING" || w == "ASCENDING" || w == "DESC" || w == "ASC") {
            NextWord();
            statementKind = kind::CreateIndex;
        } else if (w == "OR") {
            if (NextWord() == "ALTER") {
                createOrAlter = true;
                // isModule runs again here, since its first answer was for the word OR.
                statementKind = Lookup(isModule(NextWord()), {{"TRIGGER", kind::CreateTrigger},
                                                    {"PROCEDURE", kind::CreateProcedure},
                                                    {"VIEW", kind::CreateView}});
            }
        }
        if (statementKind == kind::CreateDatabase) hasConnectStatement = true;
        NameRule('A');
        // Remembered because DROP DATABASE carries no name of its own.
        if (statementKind == kind::CreateDatabase) currentDatabaseName = objectName;
        if (statementKind == kind::CreateException && Next())
            exceptionText = IsQStringStart(reader.tokenText, 0)
                                ? SqlLiteralValue(reader.tokenText)
                                : DequoteString(reader.tokenText,
                                                reader.tokenText.empty() ? '\'' : reader.tokenText[0]);
    } else if (first == "RECREATE") {
        statementKind = Lookup(isModule(NextWord()), {{"TABLE", kind::RecreateTable},
                                            {"VIEW", kind::RecreateView},
                                            {"PROCEDURE", kind::RecreateProcedure},
                                            {"TRIGGER", kind::RecreateTrigger}});
        rule = 'A';
    } else if (first == "CONNECT") {
        statementKind = kind::Connect;
        hasConnectStatement = true;
        // Rule C takes no bare word; with one, both the object name and the current database name
        // become empty.
        NameRule('C');
        currentDatabaseName = objectName;
    } else if (first == "ALTER") {
        statementKind = Lookup(isModule(NextWord()), {{"DATABASE", kind::AlterDatabase},
                                            {"TABLE", kind::AlterTable}, {"DOMAIN", kind::AlterDomain},
                                            {"TRIGGER", kind::AlterTrigger},
                                            {"PROCEDURE", kind::AlterProcedure},
                                            {"VIEW", kind::AlterView},
                                            {"EXCEPTION", kind::AlterException},
                                            {"INDEX", kind::AlterIndex},
                                            {"SEQUENCE", kind::AlterSequence},
                                            {"USER", kind::AlterUser}});
        rule = 'A';
    } else if (first == "DROP") {
        std::string w = NextWord();
        if (w == "DATABASE") {
            statementKind = kind::DropDatabase;
            Next();
            // The name comes from the latest CREATE DATABASE or CONNECT.
            objectName = currentDatabaseName;
        } else {
            statementKind = Lookup(w, {{"TABLE", kind::DropTable}, {"VIEW", kind::DropView},
                                       {"DOMAIN", kind::DropDomain}, {"TRIGGER", kind::DropTrigger},
                                       {"PROCEDURE", kind::DropProcedure},
                                       {"EXCEPTION", kind::DropException}, {"INDEX", kind::DropIndex},
                                       {"ROLE", kind::DropRole}, {"GENERATOR", kind::DropGenerator},
                                       {"SEQUENCE", kind::DropGenerator}, {"USER", kind::DropUser}});
            if (w == "EXTERNAL" && NextWord() == "FUNCTION") statementKind = kind::DropExternalFunction;
            rule = 'A';
        }
    } else if (first == "INSERT" || first == "MERGE" || first == "INSERTEX") {
        statementKind = first == "INSERT" ? kind::Insert : first == "MERGE" ? kind::Merge : kind::InsertEx;
        // Skips the word before the target, the INTO of "INSERT INTO T".
        Next();
        NameRule('A');
        // Kept for a later REINSERT, which names no table; INSERTEX does not change it.
        if (statementKind != kind::InsertEx) lastInsertTarget = objectName;
    } else if (first == "REINSERT") {
        statementKind = kind::Reinsert;
        objectName = lastInsertTarget;
    } else if (first == "UPDATE") {
        statementKind = kind::Update;
        NameRule('A');
        // NameRule has already read the word after UPDATE, so OR is looked for in the current
        // token. A table named "OR" in quotes is a tkQuotedName and is not mistaken for it.
        if (reader.tokenKind == tkWord && SameText(reader.tokenText, "OR") && NextWord() == "INSERT")
            statementKind = kind::UpdateOrInsert;
    } else if (first == "DELETE") {
        statementKind = kind::Delete;
        Next();
        rule = 'A';
    } else if (first == "DECLARE") {
        if (NextWord() == "EXTERNAL" && NextWord() == "FUNCTION") {
            statementKind = kind::DeclareExternalFunction;
            if (Next() && reader.tokenKind == tkWord) objectName = reader.tokenText;
        }
    } else if (first == "DESCRIBE") {
        statementKind = Lookup(NextWord(), {{"DOMAIN", kind::DescribeDomain},
                                            {"TABLE", kind::DescribeTable},
                                            {"VIEW", kind::DescribeView},
                                            {"PROCEDURE", kind::DescribeProcedure},
                                            {"TRIGGER", kind::DescribeTrigger},
                                            {"FUNCTION", kind::DescribeFunction},
                                            {"EXCEPTION", kind::DescribeException},
                                            {"GENERATOR", kind::DescribeGenerator},
                                            {"ROLE", kind::DescribeRole},
                                            {"FIELD", kind::DescribeField},
                                            {"COLUMN", kind::DescribeField},
                                            {"PARAMETER", kind::DescribeParameter}});
        rule = 'B';
    } else if (first == "COMMENT") {
        Next();   // ON
        std::string w = NextWord();
        statementKind = Lookup(w, {{"DATABASE", 92}, {"DOMAIN", 93}, {"TABLE", 94}, {"VIEW", 95},
                                   {"PROCEDURE", 96}, {"TRIGGER", 97}, {"EXTERNAL", 98},
                                   {"EXCEPTION", 99}, {"GENERATOR", 100}, {"ROLE", 101},
                                   {"COLUMN", 102}, {"PARAMETER", 103}},
                               kind::Comment);
        NameRule('B');
        // The name has several tokens: for T.C the rule reads T, and the loop adds the dot and C.
        if (w == "COLUMN" || w == "PARAMETER") {
            for (int i = 0; i < 2 && Next(); ++i) objectName += reader.tokenText;
        } else if (w == "DATABASE") {
            // No name follows DATABASE here, so the token the rule has just read is dropped.
            objectName.clear();
        }
    } else if (first == "EXECUTE") {
        std::string w = NextWord();
        if (w == "PROCEDURE") {
            statementKind = kind::ExecuteProcedure;
            rule = 'B';
        } else if (w == "BLOCK") {
            statementKind = kind::ExecuteBlock;
            ++executeBlockCount;
            rule = 'B';
        } else if (w == "UVABLOCK") {
            statementKind = kind::ExecuteUVABlock;
            ++uvaBlockCount;
        } else {
            rule = 'B';
        }
    } else if (first == "BATCH") {
        std::string w = NextWord();
        if (w == "START") statementKind = kind::BatchStart;
        else if (w == "EXECUTE") statementKind = kind::BatchExecute;
        else statementKind = kind::SetOther;   // nothing is executed: refused with its text when run
    } else if (first == "INPUT") {
        statementKind = kind::Input;
        if (Next()) objectName = reader.tokenText;
    } else {
        statementKind = Lookup(first, {{"COMMIT", kind::Commit}, {"ROLLBACK", kind::Rollback},
                                       {"GRANT", kind::Grant}, {"REVOKE", kind::Revoke},
                                       {"SELECT", kind::Select}, {"WITH", kind::With},
                                       {"EXIT", kind::Exit}, {"QUIT", kind::Quit},
                                       {"RECONNECT", kind::Reconnect}, {"SHELL", kind::Shell},
                                       {"OUTPUT", kind::Output}, {"DISPLAY", kind::Display},
                                       {"SHUTDOWN", kind::Shutdown}, {"ONLINE", kind::Online}});
    }
    if (rule) NameRule(rule);
    // PACKAGE BODY: the name follows the second word.
    if (module && reader.tokenKind == tkWord && SameText(reader.tokenText, "BODY")) {
        // In "CREATE PACKAGE BODY P" the first rule took BODY as the name, so the rule runs once
        // more to reach P.
        NameRule('A');
        if (SameText(objectName, "AS")) objectName = "BODY";   // a package named BODY
    }

    switch (statementKind) {
        case kind::CreateProcedure:
        case kind::AlterProcedure:
        case kind::RecreateProcedure:
        case kind::CreateTrigger:
        case kind::AlterTrigger:
        case kind::RecreateTrigger:
        case kind::ExecuteBlock:
        case kind::ExecuteUVABlock:
            module = true;
            break;
        default: break;
    }
    // Semicolons inside a body would end the statement early only while ; is the terminator. With
    // another one they are plain words, and reading to the terminator is enough.
    if (module && reader.terminator == ";") {
        CollectBody();
        return;
    }
    CollectToTerminator();
}

// A terminator's own position is the end, so it lies just past the statement: "COMMIT;" starts at
// 1 and ends at 7.
std::int32_t ScriptSplitter::EndPosition() const {
    return reader.tokenKind == tkTerminator ? reader.tokenStart : reader.charCount;
}

// Reports a statement that the source ended inside. With no text kept, as for a lone open comment,
// the line of the open token stands in for the statement's line.
void ScriptSplitter::CutOff() {
    SplitStatement s;
    s.kind = statementKind;
    s.start = statementStart;
    s.end = reader.charCount;
    s.line = reader.statementText.empty() ? reader.openTokenLine : reader.StatementLine();
    s.objectName = objectName;
    statementKind = kind::Plain;
    reader.openTokenLine = 0;   // reported once
    sink_->StatementCutOff(s);
    reader.statementText.clear();
}

// A statement whose last token was left open goes to CutOff and not to the sink as complete. The
// text is cleared after the call, so the sink can still take it from the reader.
void ScriptSplitter::Complete(std::int32_t end) {
    if (reader.AtEnd() && reader.openTokenLine != 0) {
        CutOff();
        return;
    }
    SplitStatement s;
    s.kind = statementKind;
    s.start = statementStart;
    s.end = end;
    s.line = reader.lineNumber;
    s.objectName = objectName;
    if (statementKind == kind::CreateException) s.details = exceptionText;
    statementKind = kind::Plain;
    sink_->StatementComplete(s);
    reader.statementText.clear();
}

// Reads nothing when the name rule has already met the terminator, and so leaves the next
// statement alone.
void ScriptSplitter::CollectToTerminator() {
    while (!AtTerminatorOrEnd()) reader.NextToken();
    Complete(EndPosition());
}

// Reads the head up to the first BEGIN, the block until its depth is back at 0, then the rest up
// to the terminator. In "CREATE PROCEDURE P AS DECLARE VARIABLE X INT; BEGIN X = 1; END;" the
// first semicolon ends nothing, because AS has been counted by then.
void ScriptSplitter::CollectBody() {
    // Earlier statements leave these counters at odd values: an END of a CASE lowers the depth,
    // and a column alias raises asCount.
    reader.beginDepth = 0;
    reader.asCount = 0;
    // EXECUTE BLOCK AS, or a package named BODY: the name rule has read the AS already.
    if (reader.tokenKind == tkWord && SameText(reader.tokenText, "AS")) reader.asCount = 1;
    // The semicolons between the statements of a body arrive as terminators and would otherwise be
    // missing from its text.
    reader.keepTerminator = true;
    struct Restore {
        ScriptReader& r;
        // Runs on each way out, including an EStatementTooLong thrown by the reader, so the next
        // statement is not read with these flags.
        ~Restore() { r.keepTerminator = r.countCase = r.countTry = false; }
    } restore{reader};

    bool body = true;
    if (statementKind == kind::AlterTrigger && !AtTerminatorOrEnd()) {
        reader.NextToken();
        if (reader.tokenKind == tkWord &&
            (SameText(reader.tokenText, "INACTIVE") || SameText(reader.tokenText, "ACTIVE") ||
             SameText(reader.tokenText, "POSITION"))) {
            // These words may change the head alone, as in "ALTER TRIGGER T INACTIVE;". The
            // statement is read to its first terminator, and an AS met on the way shows that a
            // body follows after all.
            body = false;
            int asBefore = reader.asCount;
            while (!AtTerminatorOrEnd() && !(reader.tokenKind == tkWord && reader.tokenText == ";"))
                reader.NextToken();
            body = reader.asCount > asBefore;
        }
    }
    // A terminator before any AS ends a head without a body (EXTERNAL NAME ... ENGINE ...).
    if (body)
        while (reader.beginDepth != 1 && !reader.AtEnd() &&
               !(reader.tokenKind == tkTerminator && reader.asCount == 0))
            reader.NextToken();
    if (body && reader.tokenKind == tkTerminator && reader.beginDepth != 1) {
        auto& text = reader.statementText;
        // keepTerminator has put the terminator into the text; it is taken off again, as
        // statements read by CollectToTerminator do not hold it either.
        text.resize(text.size() - std::min(text.size(), reader.tokenText.size()));
        Complete(EndPosition());
        return;
    }
    if (reader.AtEnd()) {
        // A head that has come to its AS lacks its body; anything else is whole without a terminator.
        if (body && reader.asCount > 0) CutOff();
        else Complete(EndPosition());
        return;
    }
    if (body) {
        if (reader.asCount > 0) {
            // CASE closes with END, so it has to count as an opening: BEGIN 1, CASE 2, END 1, END
            // 0. Uncounted, the END of the CASE would close the block too early.
            reader.countCase = true;
            // TRY opens a level in EXECUTE UVABLOCK; in the other bodies it is an ordinary word.
            reader.countTry = statementKind == kind::ExecuteUVABlock;
            while (reader.beginDepth > 0 && !reader.AtEnd()) reader.NextToken();
            reader.countCase = reader.countTry = false;
            // Depth above 0 means the closing END never came, which is a cut-off even when no
            // string or comment is open.
            if (reader.beginDepth > 0) {   // the source ended inside the block
                CutOff();
                return;
            }
        }
        // The current token is the block's last word, so at least one more must be read to reach
        // the terminator.
        do {
            reader.NextToken();
        } while (!AtTerminatorOrEnd());
    }
    Complete(EndPosition());
}

}  // namespace tarnwick
