#pragma once
// Turns a document into one Firebird DDL script: domains, generators, exceptions, procedure
// headers, tables and views in dependency order, keys, checks, indices, triggers, procedure bodies
// and descriptions, each section under its banner. The model's hook block (every statement passes
// through it) and autoincrement block (run per autoincrement field) run through ModelScriptServices,
// which the block language supplies: this folder knows nothing of blocks. What views and computed
// fields read comes from the comparer's body grammar (text_uses.h).
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/table.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tarnwick::model {

class TCaseView;

// A prepared block of the block language.
class ModelBlock {
public:
    virtual ~ModelBlock() = default;
    virtual int InputCount() const = 0;
    virtual int OutputCount() const = 0;
    // Runs once with the inputs by position (texts or object handles); raises on a run-time error.
    virtual void Run(const std::vector<std::variant<std::string, std::int32_t>>& inputs) = 0;
    // Output parameter i as text; nothing for NULL.
    virtual std::optional<std::string> Output(int index) const = 0;
};

struct ModuleParts {
    std::string parameters, returns, declarations, body;
};

// A model object handed to a block as a handle.
using ModelObjectRef = std::variant<TDocument*, TCaseTable*, TCCollectionItem*>;

class ModelScriptServices {
public:
    virtual ~ModelScriptServices() = default;
    // Raises when the text does not parse.
    virtual std::unique_ptr<ModelBlock> PrepareBlock(const std::string& text) = 0;
    virtual ModuleParts SplitModuleSource(const std::string& source) = 0;
    // A handle valid while the producer runs.
    virtual std::int32_t HandleOf(ModelObjectRef object) = 0;
};

std::string MakeCommentBanner(const std::string& title);

class TCaseScriptProducer {
public:
    enum Flag : std::uint8_t { kUpperCase = 1, kDescriptions = 2, kSystemTableDescriptions = 4, kGeneratorValues = 8 };

    TCaseScriptProducer(ModelScriptServices& services) : services_(services) {}
    void SetDocument(TDocument* document) { document_ = document; }
    std::ostream* Output = nullptr;
    std::string ResultText;
    std::uint8_t Flags = 0;
    std::function<void(TCaseScriptProducer&, const std::string&)> OnProgress;
    // What the script holds other than the model says (a view whose query cannot be read); also
    // passed to OnProgress. A caller that sets no progress event still hears it.
    std::function<void(const std::string&)> OnWarning;

    void Produce();
    void WriteText(const std::string& text);
    std::string ApplyHook(const std::string& statement);

    // An entry of the order of tables and views; a procedure stub whose parameters take the type of
    // a view's column is one too (its statement, the relations it names).
    struct OrderEntry {
        std::string name;
        TCaseTable* table = nullptr;
        TCaseView* view = nullptr;
        std::string stub;
        std::vector<std::string> stubReads;
    };
    void SortByDependencies(std::vector<OrderEntry>& list);

private:
    void Progress(const std::string& message) {
        if (OnProgress) OnProgress(*this, message);
    }
    void SectionHead(const std::string& title, bool plain);
    // How the script writes the model's names: the upper-case option, and the model's dialect.
    NameStyle Names() const { return {(Flags & kUpperCase) != 0, dialect1_}; }
    void PrepareHook();
    void ProduceAutoIncrement();
    void Domains();
    void Generators();
    void Exceptions();
    void Procedures(int pass);
    void TablesAndViews();
    void ProduceTable(TCaseTable& table);
    void Triggers();
    // The texts of one kind's description statement: DESCRIBE, or UPDATE of its system table.
    struct DescribeTexts {
        const char* describe;
        const char* update;
        const char* where;
    };
    void Describe(const DescribeTexts& texts, const std::string& formattedName, const std::string& description);
    void DescribeField(const std::string& field, const std::string& table, const std::string& description);
    std::optional<std::vector<std::string>> EntryReads(const OrderEntry& entry);
    void DeferComputedFields(TCaseTable& table);
    std::set<std::string> ReadThroughViews(std::vector<std::string> relations);
    std::string OrderedComputedFields();

    ModelScriptServices& services_;
    TDocument* document_ = nullptr;
    bool dialect1_ = false;  // the model's head sets SQL dialect 1
    std::unique_ptr<ModelBlock> hook_;
    std::string primaryKeys_, uniques_, foreignKeys_, checks_, indices_, descriptions_;
    std::string domainChecks_;  // checks of domains that read tables, added after the tables
    std::string autoIncGenerators_, autoIncTriggers_;
    // A field first written COMPUTED BY (NULL): its real expression and what that reads (upper-cased;
    // relations with the tables the views read, columns of its own table).
    struct DeferredField {
        std::string table, field, statement;
        std::set<std::string> relations, columns;
    };
    std::vector<DeferredField> deferredFields_;
    std::set<std::string> unreadable_;  // views whose query could not be read, upper-cased
    std::vector<OrderEntry> stubs_;      // procedure stubs that need views (ordered with them)
    std::string deferredStubs_;          // procedure stubs that need the expressions of computed fields
    std::set<std::string> deferredStubNames_, bodiesWritten_;  // procedures, upper-cased
    // The statement of a procedure's stub (pass 1) or its real body (pass 2), hook applied.
    std::string ProcedureStatement(TCProcedure& p, int pass, std::vector<std::string>& reads, bool& computed);
    void BodiesBeforeViewsOverViews(std::vector<OrderEntry>& order);
    // Procedures typed by a view column over another procedure's output after that one, each with
    // the views that type it.
    std::map<const TCProcedure*, std::vector<const TCaseView*>> OrderAfterTypingViews(std::vector<TCProcedure*>& list);
    // `reads` gets the relations of the TYPE OF COLUMN references the stub cannot resolve itself;
    // `computed` is set by one that names a computed field of no type.
    std::string StubParameters(const std::string& parameters, std::vector<std::string>& reads, bool& computed);
};

}  // namespace tarnwick::model
