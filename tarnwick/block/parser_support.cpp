/*
 * Supplies the machinery the grammar methods are built on: a token cursor with look-ahead, error
 * reporting, and the bookkeeping for statements, variables and emitted code. NewStatement makes a
 * statement current, and references, source ranges and code are then attached to it through cur_
 * until another takes its place. Open and Close must be paired around a body, and a source range
 * must be started before reads are recorded, because spans are relative to its start. Messages
 * accumulate in the context while parsing goes on, whereas SyntaxError throws and ends the run.
 */
#include <algorithm>

#include "tarnwick/block/errors.h"
#include "tarnwick/block/identifiers.h"
#include "tarnwick/block/parser.h"
#include "tarnwick/block/stack_room.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/firebird_words.h"

namespace tarnwick::block {

// The token list must hold at least one token, because T computes toks_.size() - 1. The last token
// acts as the end marker and is never passed.
Parser::Parser(TParseContext& ctx, std::string_view source, std::vector<TToken> tokens)
    : ctx_(ctx), src_(source), toks_(std::move(tokens)), registry_(BlockFunctions()) {}

Parser::Nest::Nest(Parser& p, int entries) : p_(p), entries_(entries) {
  if ((p_.stack_ += entries) > kMaxStack) {
    // A constructor that throws gets no destructor call, so the reserved entries have to be given
    // back here.
    p_.stack_ -= entries;
    throw EBlockParseError("yyerror: yyparse stack overflow, yystate=0, yylineno=" +
                           std::to_string(p_.T().Line));
  }
  // The thread's stack may end before the parse stack does (a worker thread of 1 MB).
  if (StackRoomLow()) {
    p_.stack_ -= entries;
    throw EBlockParseError("Text nesting too deep: the thread's stack is nearly used up, line " +
                           std::to_string(p_.T().Line));
  }
}

void Parser::Run() {
  try {
    ParseUnit();
  } catch (const SyntaxErrorSignal&) {
    // "the current character count": the characters read up to the end of the look-ahead
    MessageAt(msg::Syntax, T().End - 1, 0, {}, false);
  }
}

// Looking past the end gives the last token: with 3 tokens and pos_ at 1, T(5) uses index min(6,
// 2) = 2.
const TToken& Parser::T(int k) const {
  const std::size_t i = std::min(pos_ + static_cast<std::size_t>(k), toks_.size() - 1);
  return toks_[i];
}

// Stays on the last token instead of running off the list. The reference points into toks_, so
// callers may keep it while they take further tokens.
const TToken& Parser::Take() {
  const TToken& t = T();
  if (pos_ + 1 < toks_.size()) ++pos_;
  return t;
}

const TToken& Parser::Expect(int code) {
  if (C() != code) SyntaxError();
  return Take();
}

bool Parser::Accept(int code) {
  if (C() != code) return false;
  Take();
  return true;
}

// Matches only tokens coded as identifiers. A word that has a token code of its own must be tested
// by that code, which is why callers check DEFAULT both ways.
bool Parser::IsWord(int k, std::string_view upper) const {
  return C(k) == tk::Ident && SameTextNoCase(T(k).Text, upper);
}

// Lets keywords of this grammar serve as names unless Firebird 3 reserves them. Strings, bad
// tokens and codes up to 256 are refused.
bool Parser::IsName(int k) const {
  const TToken& t = T(k);
  if (t.Code == tk::Ident) return true;
  if (t.Code <= 256 || t.Code == tk::String || t.Code == tk::Bad || t.Text.empty()) return false;
  const char c = t.Text.front();
  const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  return word && !IsFirebird3Reserved(t.Text);
}

const TToken& Parser::ExpectName() {
  if (IsName()) return Take();
  // Reached only when the token is no identifier, so this call always throws.
  return Expect(tk::Ident);
}

void Parser::SyntaxError() { throw SyntaxErrorSignal{}; }

void Parser::MessageAt(int code, int offset, int length, std::string text, bool warning) {
  ctx_.ErrorOffset = offset;
  ctx_.ErrorLength = length;
  TParserError& e = ctx_.Errors.Add(code, std::move(text), offset, length, warning);
  e.Limit = ctx_.ExceptionMessageLimit;
}

void Parser::Message(int code, const TToken& at, std::string text, bool warning) {
  // Token positions count from 1 and End lies just past the token, while offsets count from 0:
  // Start 5 and End 8 give offset 4 and length 3.
  MessageAt(code, at.Start - 1, at.End - at.Start, std::move(text), warning);
}

bool Parser::KindIn(std::initializer_list<int> kinds) const {
  return std::find(kinds.begin(), kinds.end(), ctx_.ServerKind) != kinds.end();
}

// Only adds a message; the caller carries on and completes the statement.
void Parser::Gate(std::initializer_list<int> kinds, const TToken& at, int code) {
  if (!KindIn(kinds)) Message(code, at);
}

void Parser::GateOutsideBlock(std::initializer_list<int> kinds, const TToken& at, int code) {
  if (!ctx_.BlockMode) Gate(kinds, at, code);
}

void Parser::ClearLocal() {
  if (cur_) cur_->SetLocal(false);
}

TUVAProcStatement* Parser::NewStatement() {
  auto s = std::make_unique<TUVAProcStatement>(&ctx_);
  TUVAProcStatement* p = s.get();
  p->ListIndex = static_cast<int>(ctx_.Statements.size());
  p->Level = depth_;
  // The innermost open block sits at the front of the list, where Open inserts it.
  p->Parent = ctx_.OpenBlocks.empty() ? nullptr : ctx_.OpenBlocks.front();
  p->StartPos = T().Start;
  // Zero means not set yet, which works because positions start at 1.
  if (ctx_.FirstStatementStart == 0) ctx_.FirstStatementStart = p->StartPos;
  ctx_.Statements.push_back(std::move(s));
  cur_ = p;
  inSql_ = false;
  sqlNames_ = false;
  columnList_ = false;
  return p;
}

void Parser::Open(TUVAProcStatement* s, bool loop) {
  ctx_.OpenBlocks.insert(ctx_.OpenBlocks.begin(), s);
  ++depth_;
  if (loop) ++loops_;
}

TUVAProcStatement* Parser::Part(TUVAProcStatement* first) {
  // An empty statement becomes a null branch, so Close stores only branches that have a kind.
  return first && first->Kind != 0 ? first : nullptr;
}

void Parser::Close(TUVAProcStatement* s, int kind, TUVAProcStatement* b1, TUVAProcStatement* b2,
                   TUVAProcStatement* b3) {
  if (!ctx_.OpenBlocks.empty() && ctx_.OpenBlocks.front() == s)
    ctx_.OpenBlocks.erase(ctx_.OpenBlocks.begin());
  --depth_;
  if (sk::IsLoop(kind)) --loops_;
  // Parsing the body made other statements current; this returns to the one being closed.
  cur_ = s;
  s->Kind = kind;
  s->Branch1 = Part(b1);
  s->Branch2 = Part(b2);
  s->Branch3 = Part(b3);
}

void Parser::SqlStart() {
  // The outermost start wins. Moving SourceStart in the middle would shift the base of spans
  // already recorded.
  if (inSql_) return;
  inSql_ = true;
  sqlNames_ = true;
  if (cur_) cur_->SourceStart = T().Start;
  ctx_.ArgCounts.clear();
}

void Parser::SelectStart() {
  if (inSql_) {
    sqlNames_ = true;
    return;
  }
  inSql_ = true;
  sqlNames_ = true;
  if (cur_) cur_->SourceStart = T().Start;
}

// Unlike SqlStart this restarts the range even when one is open, and it switches sqlNames_ off.
void Parser::ExprStart() {
  inSql_ = true;
  sqlNames_ = false;
  if (cur_) cur_->SourceStart = T().Start;
  ctx_.ArgCounts.clear();
}

void Parser::SqlEnd() {
  inSql_ = false;
  if (cur_) cur_->SourceEnd = T().Start;
}

void Parser::EndStatement(TUVAProcStatement* s) {
  const TToken& semi = Expect(';');
  s->EndPos = semi.End;
  ctx_.InCallArgs = false;
}

TVar* Parser::NewVar(const TToken& name, int kind) {
  auto v = std::make_unique<TVar>();
  v->DeclaredName = std::string(name.Text);
  v->Name = ctx_.Normalize(name.Text);
  v->VarKind = kind;
  v->DeclPos = name.Start;
  v->DeclLen = name.End - name.Start;
  return AddVar(std::move(v));
}

TVar* Parser::AddVar(std::unique_ptr<TVar> v) {
  TVar* p = v.get();
  // Taken before the push, so it equals the position in ctx_.Vars. Emitted code refers to
  // variables by this number, so the list must not be reordered.
  p->ListIndex = static_cast<int>(ctx_.Vars.size());
  ctx_.Vars.push_back(std::move(v));
  vars_.emplace(p->Name, p);
  return p;
}

TVar* Parser::FindVarExact(const std::string& name) {
  auto it = vars_.find(name);
  return it == vars_.end() ? nullptr : it->second;
}

TVar* Parser::FindVar(std::string_view writtenName) {
  return FindVarExact(ctx_.Normalize(writtenName));
}

TVar* Parser::ImplicitVar(const TToken& name) {
  TVar* v = NewVar(name, 0);
  v->DeclaredType = dt::Variant;
  return v;
}

TVar* Parser::ContextVar(std::string_view prefix, const TToken& field) {
  // A quoted field loses its quotes and keeps its case, any other is upper-cased: NEW."Ab" gives
  // NEW.Ab and new.ab gives NEW.AB.
  std::string rest = field.Text.size() >= 2 && field.Text.front() == '"'
                         ? std::string(field.Text.substr(1, field.Text.size() - 2))
                         : AsciiUpper(field.Text);
  std::string name = std::string(prefix) + rest;
  TVar* v = FindVarExact(name);
  if (!v) {
    auto nv = std::make_unique<TVar>();
    nv->DeclaredName = name;
    nv->Name = name;
    nv->VarKind = 1;
    v = AddVar(std::move(nv));
  }
  v->Referenced = true;
  v->UseFlags |= vf::Assigned | vf::Read;
  return v;
}

TVar* Parser::RefTarget(const TToken& name) {
  TVar* v = FindVar(name.Text);
  // In block mode without bo::Explicit, assigning to an unknown name declares it as a Variant.
  // Otherwise the result is null and callers must cope with that.
  if (!v && ctx_.BlockMode && !(ctx_.Options & bo::Explicit)) v = ImplicitVar(name);
  if (!v) {
    Message(msg::UnknownVariable, name, std::string(name.Text));
    return nullptr;
  }
  if (cur_) cur_->Targets.push_back(v);
  v->UseFlags |= vf::Assigned;
  v->Referenced = true;
  return v;
}

void Parser::RecordInput(TVar* v, int spanStart, int spanEnd) {
  v->UseFlags |= vf::Read;
  v->Referenced = true;
  if (cur_) {
    cur_->Inputs.push_back(v);
    // With SourceStart 20, a reference from 25 to 28 is stored as (5, 8). Inputs and InputSpans
    // grow together, so equal indexes belong together.
    cur_->InputSpans.emplace_back(spanStart - cur_->SourceStart, spanEnd - cur_->SourceStart);
  }
}

TVar* Parser::RefRead(const TToken& name, int spanStart, int spanEnd) {
  TVar* v = FindVar(name.Text);
  // Stricter than RefTarget: a read creates a missing variable only inside call arguments.
  if (!v && ctx_.BlockMode && ctx_.InCallArgs && !(ctx_.Options & bo::Explicit))
    v = ImplicitVar(name);
  if (!v) {
    Message(msg::UnknownVariable, name, std::string(name.Text));
    return nullptr;
  }
  RecordInput(v, spanStart, spanEnd);
  return v;
}

void Parser::RecordTable(const TToken& name, const TToken* qualifier, bool procedure) {
  const std::string n = ctx_.Normalize(name.Text);
  const TToken& first = qualifier ? *qualifier : name;
  if (cursor_ && !cur_)
    cursor_->Tables.push_back({n, first.Start});
  else if (cur_)
    cur_->TableRefs.push_back({n, first.Start});
  ctx_.UsedObjects.push_back({n, procedure ? dbo::Procedure : dbo::Table});
  if (n == ctx_.ModuleName) ctx_.SelfReference = true;
  if (qualifier && cur_) cur_->Alias = ctx_.Normalize(qualifier->Text);
}

// Null outside block mode, which turns the Emit methods into no-ops. While a declaration is being
// parsed, its default value takes precedence over the current statement.
TCodeStream* Parser::Out() {
  if (!ctx_.BlockMode) return nullptr;
  if (declVar_) return &declVar_->DefaultCode;
  if (cur_) return cur_->CurrentCode;
  return nullptr;
}

void Parser::EmitVarRef(const TVar* v, std::uint8_t opcode) {
  TCodeStream* o = Out();
  if (!o) return;
  o->EmitOpcode(opcode);
  const int i = v ? v->ListIndex : -1;
  // A missing variable still gets a number, so the opcode keeps its operand and the stream stays
  // readable.
  o->EmitInt32(i < 0 ? static_cast<std::int32_t>(kNoVariable) : i);
}

void Parser::EmitOperator(std::uint8_t code) {
  if (TCodeStream* o = Out()) o->EmitOperator(code);
}

void Parser::EmitOpcode(std::uint8_t code) {
  if (TCodeStream* o = Out()) o->EmitOpcode(code);
}

void Parser::AddTextPiece(int start, int end) {
  if (!cur_ || end < start) return;
  cur_->TextPieces.push_back(
      {std::string(CodePointSlice(src_, static_cast<std::size_t>(start - 1),
                                  static_cast<std::size_t>(end - start))),
       static_cast<std::int64_t>(start) * 100000 + (end - start)});
}

void Parser::ParseNameList() {
  Expect('(');
  do ExpectName();
  while (Accept(','));
  Expect(')');
}

void Parser::EmitCall(const TBlockFunc& f, int argc, const TToken& name) {
  if (TCodeStream* o = Out()) {
    o->EmitOpcode(op::Call);
    o->EmitInt32(f.Index);
    // A negative ParamCount means a variable argument list, so the actual count is written too.
    // With -2, at least two arguments are required; with 2, exactly two.
    if (f.ParamCount < 0) o->EmitInt32(argc);
  }
  const int p = f.ParamCount;
  if ((p > 0 && argc < p) || (p < 0 && argc < -p))
    Message(msg::NotEnoughParams, name);
  else if (p > 0 && argc > p)
    Message(msg::TooManyParams, name);
}

}  // namespace tarnwick::block
