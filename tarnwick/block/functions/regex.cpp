// Regular expressions: uvac_re_ objects that a block keeps as handles, and one-call uvac_preg_
// matches and replacements. Patterns compile with the block options of reg_expr.h; a replacement
// is inserted literally ($1 stays $1).
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/reg_expr.h"

#include <list>
#include <optional>

namespace tarnwick::block {

namespace {

// Turns the engine's error into the block's own kind, so a bad pattern is raised as an argument
// error with the engine's message.
RegExpr Compile(const std::string& pattern) {
    try {
        return RegExpr(pattern, RegExprOptions::Block());
    } catch (const RegExprError& e) {
        throw BlockError(BlockError::Kind::Argument, e.what());
    }
}

// A uvac_preg_ pattern: the last few compiled ones are kept per thread, so a loop does not pay
// for compiling (and JIT) on every call.
const RegExpr& TemporaryPattern(const std::string& pattern) {
    // The most recently used pattern is at the front. One list per thread means no locking.
    thread_local std::list<RegExpr> recent;
    for (auto it = recent.begin(); it != recent.end(); ++it)
        if (it->Pattern() == pattern) {
            // splice relinks the node without copying the expression or compiling it again.
            recent.splice(recent.begin(), recent, it);
            return recent.front();
        }
    // Compile runs before the list changes, so a bad pattern pushes nothing out.
    recent.push_front(Compile(pattern));
    // The 17th pattern drops the one unused for longest. The returned reference lasts only while
    // its pattern is kept, so use it at once.
    if (recent.size() > 16) recent.pop_back();
    return recent.front();
}

// A uvac_re_ object: its expression, the text of the last search and that search's groups.
class RegexHandle final : public data::HandleObject {
public:
    static constexpr const char* kKind = "regular expression";
    // Empty after creation with a null or empty pattern; functions that need an expression call
    // Require first.
    std::optional<RegExpr> Expression;
    // Kept because Groups holds offsets into it; the two must change together.
    std::string Input;
    std::vector<RegMatch> Groups;  // empty: the last search found nothing
    std::size_t Next = 0;          // where uvac_re_ExecNext goes on
    // Tells "not searched yet" from "found nothing", as Groups is empty in both cases.
    bool Searched = false;

    const RegExpr& Require(const char* function) const {
        if (!Expression) throw BlockError(BlockError::Kind::Argument, std::string(function) + ": no expression is set");
        return *Expression;
    }
    // Expression must be set, which callers ensure through Require. A start past the end counts as
    // no match.
    bool Search(std::size_t from) {
        Groups = from > Input.size() ? std::vector<RegMatch>{} : Expression->FindGroups(Input, from);
        Searched = true;
        // NextStart decides instead of start + length, which for an empty match would be the same
        // place again, without end.
        if (!Groups.empty()) Next = Expression->NextStart(Input, Groups[0]);
        return !Groups.empty();
    }
};

RegexHandle& Handle(CallContext& c, const char* function) {
    return data::DataOf(c.block).Handles().require<RegexHandle>(c.arg(0), function);
}

void uvac_re_Create(CallContext& c) {
    c.result = Value();
    auto re = std::make_unique<RegexHandle>();
    if (!c.arg(0).isNull()) {
        const std::string pattern = toText(c.arg(0));
        // Compile may throw before the object is added, in which case no handle is given out.
        if (!pattern.empty()) re->Expression = Compile(pattern);
    }
    c.result = Value::int32(data::DataOf(c.block).Handles().add(std::move(re)));
}

void uvac_re_Free(CallContext& c) {
    if (toInt64(c.arg(0)) == 0) return;
    data::HandleTable& t = data::DataOf(c.block).Handles();
    t.releaseAnywhere(t.require<RegexHandle>(c.arg(0), "uvac_re_Free").handle());
}

void uvac_re_SetExpression(CallContext& c) {
    RegexHandle& re = Handle(c, "uvac_re_SetExpression");
    const std::string pattern = toText(c.arg(1));
    c.result = Value();
    // The old expression goes first, so a pattern that fails to compile leaves the object without
    // one.
    re.Expression.reset();
    if (!pattern.empty()) re.Expression = Compile(pattern);
    re.Groups.clear();
    // uvac_re_ExecNext now demands a new uvac_re_Exec, since Next belongs to the old expression.
    re.Searched = false;
}

void uvac_re_Exec(CallContext& c) {
    RegexHandle& re = Handle(c, "uvac_re_Exec");
    std::string input = toText(c.arg(1));
    // Conversion and check come before Input changes, so a failing call leaves the former text and
    // groups in step.
    re.Require("uvac_re_Exec");
    re.Input = std::move(input);
    c.result = Value::boolean(re.Search(0));
}

void uvac_re_ExecNext(CallContext& c) {
    RegexHandle& re = Handle(c, "uvac_re_ExecNext");
    re.Require("uvac_re_ExecNext");
    if (!re.Searched) throw BlockError(BlockError::Kind::Argument, "uvac_re_ExecNext: no uvac_re_Exec before");
    // After a miss this stays false without searching, until the next uvac_re_Exec.
    c.result = Value::boolean(!re.Groups.empty() && re.Search(re.Next));
}

// Index 0 is the whole match, 1 and up its groups. A bad index gives an empty text, and so does a
// group that took no part, such as group 1 of (a)|(b) on "b".
void uvac_re_Match(CallContext& c) {
    RegexHandle& re = Handle(c, "uvac_re_Match");
    const std::int64_t index = toInt64(c.arg(1));
    c.result = Value::text("");
    if (index < 0 || static_cast<std::uint64_t>(index) >= re.Groups.size()) return;
    const RegMatch& g = re.Groups[static_cast<std::size_t>(index)];
    if (g.found) c.result = Value::text(re.Input.substr(g.start, g.length));
}

// Leaves Input and Groups alone, so it may be called within an ExecNext loop.
void uvac_re_Replace(CallContext& c) {
    RegexHandle& re = Handle(c, "uvac_re_Replace");
    const std::string input = toText(c.arg(1));
    const std::string replacement = toText(c.arg(2));
    c.result = Value::text(re.Require("uvac_re_Replace").ReplaceAll(input, replacement));
}

void uvac_preg_Match(CallContext& c) {
    c.result = Value();
    VarValue* matches = c.count() >= 3 ? &c.requireVar(2, "uvac_preg_Match") : nullptr;
    const std::string pattern = toText(c.arg(0));
    const std::string subject = toText(c.arg(1));
    // Both texts are copied out before this, so one variable may serve as subject and as Matches.
    if (matches) matches->clearElements();
    const RegExpr& re = TemporaryPattern(pattern);
    c.result = Value::boolean(false);
    std::vector<std::string_view> found;
    // The end itself is a valid start, since a pattern may match the empty text there.
    for (std::size_t from = 0; from <= subject.size();) {
        const RegMatch m = re.Find(subject, from);
        if (!m.found) break;
        c.result = Value::boolean(true);
        // Without a Matches argument the first hit settles the answer.
        if (!matches) break;
        // Whole matches are collected, not groups: (\d)x on "1x2x" gives "1x" and "2x". The views
        // point into subject, which outlives them.
        found.push_back(std::string_view(subject).substr(m.start, m.length));
        from = re.NextStart(subject, m);
    }
    if (!matches || found.empty()) return;
    // Sized once: a large text gives millions of matches.
    matches->setElementAt(static_cast<std::int64_t>(found.size() - 1), Value());
    for (std::size_t i = 0; i < found.size(); ++i)
        matches->setElementAt(static_cast<std::int64_t>(i), Value::text(std::string(found[i])));
}

void uvac_preg_Replace(CallContext& c) {
    c.result = Value();
    const std::string pattern = toText(c.arg(0));
    const std::string replacement = toText(c.arg(1));
    const std::string subject = toText(c.arg(2));
    // The reference into the pattern cache is used at once, before another call could drop it.
    c.result = Value::text(TemporaryPattern(pattern).ReplaceAll(subject, replacement));
}

constexpr BodyEntry kBodies[] = {
    {"uvac_re_Create", uvac_re_Create},   {"uvac_re_Free", uvac_re_Free},
    {"uvac_re_SetExpression", uvac_re_SetExpression}, {"uvac_re_Exec", uvac_re_Exec},
    {"uvac_re_ExecNext", uvac_re_ExecNext}, {"uvac_re_Match", uvac_re_Match},
    {"uvac_re_Replace", uvac_re_Replace}, {"uvac_preg_Match", uvac_preg_Match},
    {"uvac_preg_Replace", uvac_preg_Replace},
};

}  // namespace

std::span<const BodyEntry> regexBodies() { return kBodies; }

}  // namespace tarnwick::block
