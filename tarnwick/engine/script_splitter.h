#pragma once
// Cuts a script into statements: the run loop over the tokens, the
// classification of every statement by its first words (kind codes 0..109),
// SET TERM, and the collection of each statement up to the terminator or,
// for procedure, trigger and block bodies, through the BEGIN/END balance.
// Completed statements go to a sink, which executes them at once.
#include "tarnwick/engine/script_reader.h"

#include <cstdint>
#include <string>

namespace tarnwick {

struct SplitStatement {
    std::uint8_t kind = 109;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t line = 0;
    std::string objectName;
    std::string details;        // CREATE EXCEPTION's message
};

class SplitterSink {
public:
    virtual ~SplitterSink() = default;
    virtual bool IsRunning() const = 0;       // the run goes on
    virtual bool IsExecuting() const = 0;     // no conditional section holds statements back
    // A statement is complete; its text is the splitter's StatementText().
    virtual void StatementComplete(const SplitStatement& statement) = 0;
    // A conditional directive between statements; its token is in StatementText().
    virtual void DirectiveRead(const SplitStatement& statement) = 0;
    virtual void ReportError(const std::string& message, bool fatal) = 0;
    // The source ended inside a statement (an open quote, comment or block, a body's head):
    // it is reported, never executed. Its text, possibly empty, is in StatementText(); its line
    // is the line of its first token.
    virtual void StatementCutOff(const SplitStatement& statement) = 0;
};

class ScriptSplitter {
public:
    ScriptReader reader;

    // Resets the per-run counts (the reader is reset by its own Start).
    void ResetRun();
    // Reads and dispatches statements until the end or until the sink stops running.
    void Run(SplitterSink& sink);

    const std::string& StatementText() const { return reader.statementText; }

    // Classification state, read by the executor and its handlers.
    std::uint8_t statementKind = 109;
    std::string objectName;
    std::string exceptionText;
    std::int32_t statementStart = 0;
    bool createOrAlter = false;
    bool hasConnectStatement = false;
    std::string currentDatabaseName;
    std::string lastInsertTarget;
    int uvaBlockCount = 0;
    int executeBlockCount = 0;

private:
    void Classify();
    void ClassifySet();
    bool Next();                       // reads on unless at the terminator or the end
    std::string NextWord();            // upper-cased text of the next token when a word
    void NameRule(int rule);           // 'A', 'B' or 'C'
    void CollectToTerminator();
    void CollectBody();
    void Complete(std::int32_t end);
    void CutOff();
    std::int32_t EndPosition() const;
    bool AtTerminatorOrEnd() const {
        return reader.tokenKind == tkTerminator || reader.tokenKind == tkEnd;
    }

    SplitterSink* sink_ = nullptr;
};

}  // namespace tarnwick
