/*
 * Takes a source text through keyword list, scanner and parser, then tidies up the resulting
 * context. The public entry points differ just in the Unit they hand to Parse, which decides the
 * extra keywords, whether the source is kept and whether usage warnings are given. Complete must
 * come last, because it cuts texts by recorded positions, removes unfinished statements and judges
 * variables by the uses gathered over the whole unit.
 */
#include "tarnwick/block/parse.h"

#include <unordered_set>

#include "tarnwick/block/keywords.h"
#include "tarnwick/block/parser.h"
#include "tarnwick/block/scanner.h"
#include "tarnwick/block/tokens.h"
#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

namespace {

enum class Unit { Block, Module, ExecuteBlock };

// Cuts cursor and default-value texts, drops empty statements, adds usage warnings.
void Complete(TParseContext& ctx, std::string_view text, bool usageWarnings) {
  for (auto& c : ctx.Cursors) {
    // Positions are 1-based, and the character just before SelectEnd is left out: start 5 and end
    // 12 give the six characters 5 to 10.
    const int len = c->SelectEnd - c->SelectStart - 1;
    if (c->SelectStart > 0 && len > 0)
      c->SelectText = std::string(CodePointSlice(text, static_cast<std::size_t>(c->SelectStart - 1),
                                                 static_cast<std::size_t>(len)));
  }
  for (auto& v : ctx.Vars) {
    v->DeclText.clear();
    // DeclEnd is exclusive: start 3 and end 8 give the five characters from offset 2. A missing
    // position leaves the text empty.
    if (v->DeclStart > 0 && v->DeclEnd > 0 && v->DeclEnd > v->DeclStart)
      v->DeclText = std::string(CodePointSlice(text, static_cast<std::size_t>(v->DeclStart - 1),
                                               static_cast<std::size_t>(v->DeclEnd - v->DeclStart)));
  }
  // A syntax error can leave compound statements unfinished (kind 0): drop every pointer to
  // a statement that goes before freeing it.
  std::unordered_set<const TUVAProcStatement*> dropped;
  for (const auto& s : ctx.Statements)
    if (s->Kind == 0) dropped.insert(s.get());
  if (!dropped.empty()) {
    for (auto& s : ctx.Statements) {
      for (TUVAProcStatement** p : {&s->Parent, &s->Branch1, &s->Branch2, &s->Branch3})
        if (dropped.count(*p)) *p = nullptr;
    }
    std::erase_if(ctx.Statements, [](const auto& s) { return s->Kind == 0; });
  }
  // These raw pointers may refer to statements that were just freed.
  ctx.OpenBlocks.clear();
  // GetItem and the navigation methods rely on ListIndex matching the list position, which a
  // removal shifts.
  ctx.Reindex();
  std::erase_if(ctx.Vars, [](const auto& v) { return v->Name.empty(); });
  for (std::size_t i = 0; i < ctx.Vars.size(); ++i) ctx.Vars[i]->ListIndex = static_cast<int>(i);

  if (!usageWarnings || ctx.Errors.GetErrorCount() != 0) return;
  for (const auto& v : ctx.Vars) {
    const bool assigned = v->UseFlags & vf::Assigned, read = v->UseFlags & vf::Read;
    int code = -1;
    // An output parameter (kind 2) that is assigned but not read draws no warning, since its value
    // goes to the caller; likewise an input parameter (kind 1) may be read without an assignment.
    // The flags hold no order, so one read and one assignment anywhere silence both warnings.
    if (!assigned && !read) code = msg::NeverUsed;
    else if (assigned && !read && (v->VarKind == 0 || v->VarKind == 1)) code = msg::NeverRead;
    else if (read && !assigned && (v->VarKind == 0 || v->VarKind == 2))
      code = msg::MightNotBeInitialized;
    if (code < 0) continue;
    ctx.ErrorOffset = v->DeclPos - 1;
    ctx.ErrorLength = v->DeclLen;
    ctx.Errors.Add(code, v->Name, v->DeclPos - 1, v->DeclLen, true, v->VarKind).Limit =
        ctx.ExceptionMessageLimit;
  }
}

std::unique_ptr<TParseContext> Parse(std::string_view text, int dialect, int serverKind, Unit unit) {
  auto ctx = std::make_unique<TParseContext>();
  ctx->Dialect = dialect;
  ctx->ServerKind = serverKind;
  if (unit != Unit::Block) ctx->Source = std::string(text);
  ctx->ExceptionMessageLimit = serverKind == 9 ? 1021 : 78;
  const TKeywordList keywords =
      ParseKeywords(serverKind, dialect, unit == Unit::Block, unit == Unit::ExecuteBlock);
  TScannerOptions options;
  options.Dialect = dialect;
  options.ServerKind = serverKind;
  Parser parser(*ctx, text, ScanText(text, keywords, options));
  parser.Run();
  // Also runs after a syntax error, which Run records as a message; an EBlockParseError skips it
  // and frees the context.
  Complete(*ctx, text, unit != Unit::Block);
  return ctx;
}

}  // namespace

TKeywordList ParseKeywords(int serverKind, int dialect, bool block, bool executeBlock) {
  TKeywordList list;
  AddSQLKeywords(list, serverKind, dialect);
  // Words already present keep their code, so the SQL code wins where both tables share a word.
  if (block) AddBlockKeywords(list);
  if (executeBlock) list.AddKeyword("BLOCK", tk::BLOCK);
  return list;
}

std::unique_ptr<TParseContext> ParseUVABlock(std::string_view text, int dialect, int serverKind) {
  return Parse(text, dialect, serverKind, Unit::Block);
}

std::unique_ptr<TParseContext> ParsePSQLModule(std::string_view text, int dialect,
                                               int serverKind) {
  return Parse(text, dialect, serverKind, Unit::Module);
}

std::unique_ptr<TParseContext> ParsePSQLExecuteBlock(std::string_view text, int dialect,
                                                     int serverKind) {
  return Parse(text, dialect, serverKind, Unit::ExecuteBlock);
}

}  // namespace tarnwick::block
