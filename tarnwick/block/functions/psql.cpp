// The uvac_psql_ functions: the system's PSQL parser over a procedure, trigger or EXECUTE BLOCK
// source, its parse result held by the block as a handle (freed with the block when the block
// does not free it), its error count, the objects the source uses, and the source with its body
// commented out or restored by the code formatter.
#include "tarnwick/block/code_formatter.h"
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/parse.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/reg_expr.h"

#include <algorithm>

namespace tarnwick::block {

namespace {

// Ties a parse to a handle in the block's data, where later calls find it by type. It is the sole
// owner of the TParseContext, so the parse and the texts in it live exactly as long as this
// object.
class PsqlParseResult final : public data::OwnedObject {
public:
    static constexpr const char* kKind = "PSQL parse result";
    explicit PsqlParseResult(std::unique_ptr<TParseContext> parse) : Parse(std::move(parse)) {}
    std::unique_ptr<TParseContext> Parse;
};

constexpr const char* kExecuteBlock = R"(^(?i)[\x01-\x20]*EXECUTE[\x01-\x20]+BLOCK[\x01-\x20]+)";
constexpr const char* kTrigger = R"(^(?i)[\x01-\x20]*(CREATE|ALTER)[\x01-\x20]+TRIGGER[\x01-\x20]+)";

// Null when the argument names no parse result; callers test for that and keep the empty Value
// they set at their start.
PsqlParseResult* Find(CallContext& c, std::size_t i) {
    return data::DataOf(c.block).Handles().find<PsqlParseResult>(c.arg(i));
}

void uvac_psql_Parse(CallContext& c) {
    c.result = Value();
    const std::string text = c.arg(0).isNull() ? std::string() : toText(c.arg(0));
    const int dialect = toInt32(c.arg(1));
    const int server = toInt32(c.arg(2));
    // Only a text that opens with EXECUTE BLOCK goes to the block parser; any other, the empty
    // text of a null argument included, is parsed as a module.
    std::unique_ptr<TParseContext> parse = CachedRegExpr(kExecuteBlock).Matches(text)
                                               ? ParsePSQLExecuteBlock(text, dialect, server)
                                               : ParsePSQLModule(text, dialect, server);
    c.result = Value::int32(data::DataOf(c.block).AddOwnedObject(std::make_unique<PsqlParseResult>(std::move(parse))));
}

void uvac_psql_Free(CallContext& c) {
    c.result = Value();
    // A handle that is not found is passed over without an error.
    if (PsqlParseResult* p = Find(c, 0)) data::DataOf(c.block).Handles().remove(p->handle());
}

void uvac_psql_ErrorCount(CallContext& c) {
    c.result = Value();
    if (PsqlParseResult* p = Find(c, 0)) c.result = Value::int32(p->Parse->Errors.GetErrorCount());
}

void uvac_psql_UsedObjects(CallContext& c) {
    c.result = Value();
    VarValue* objects = c.var(1);
    VarValue* types = c.var(2);
    PsqlParseResult* p = Find(c, 0);
    if (!p) return;
    // Each pair of name and kind once, by name without regard to case.
    std::vector<std::pair<std::string, std::int64_t>> list;
    // The first spelling met is kept: EMP and emp with the same tag give one entry, while one name
    // with two tags gives two.
    for (const TTaggedText& used : p->Parse->UsedObjects) {
        const bool seen = std::any_of(list.begin(), list.end(), [&](const auto& e) {
            return e.second == used.Tag && utf8::equalNoCase(e.first, used.Text);
        });
        if (!seen) list.emplace_back(used.Text, used.Tag);
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        const std::string ua = utf8::toUpper(a.first), ub = utf8::toUpper(b.first);
        return ua != ub ? ua < ub : a.second < b.second;
    });
    // Without both variables nothing is written and the result stays empty, not the count.
    if (!objects || !types) return;
    objects->clearElements();
    types->clearElements();
    // The two arrays run in parallel from index 0: element i of one is the name, element i of the
    // other its kind.
    for (std::size_t i = 0; i < list.size(); ++i) {
        objects->setElementAt(static_cast<std::int64_t>(i), Value::text(list[i].first));
        types->setElementAt(static_cast<std::int64_t>(i), Value::integer(list[i].second));
    }
    c.result = Value::int32(static_cast<std::int32_t>(list.size()));
}

void uvac_psql_CommentBody(CallContext& c) {
    c.result = Value();
    // Unlike Find, require gives a reference that is used without a null test. The formatter's
    // output goes only to the caller, so a second call on the same handle starts from the same
    // source again.
    const std::string& source = data::DataOf(c.block).Handles().require<PsqlParseResult>(c.arg(0), "uvac_psql_CommentBody").Parse->Source;
    c.result = Value::text(CachedRegExpr(kTrigger).Matches(source) ? DisableTriggerBody(source) : DisableModuleBody(source));
}

void uvac_psql_UnCommentBody(CallContext& c) {
    c.result = Value();
    // This is the source held by the handle passed in; to restore the output of
    // uvac_psql_CommentBody, parse that output first and pass the new handle.
    const std::string& source = data::DataOf(c.block).Handles().require<PsqlParseResult>(c.arg(0), "uvac_psql_UnCommentBody").Parse->Source;
    c.result = Value::text(CachedRegExpr(kTrigger).Matches(source) ? EnableTriggerBody(source) : EnableModuleBody(source));
}

constexpr BodyEntry kBodies[] = {
    {"uvac_psql_CommentBody", uvac_psql_CommentBody},
    {"uvac_psql_ErrorCount", uvac_psql_ErrorCount},
    {"uvac_psql_Free", uvac_psql_Free},
    {"uvac_psql_Parse", uvac_psql_Parse},
    {"uvac_psql_UnCommentBody", uvac_psql_UnCommentBody},
    {"uvac_psql_UsedObjects", uvac_psql_UsedObjects},
};

}  // namespace

std::span<const BodyEntry> psqlBodies() { return kBodies; }

}  // namespace tarnwick::block
