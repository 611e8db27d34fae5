/*
 * Looks up the variables and cursors of a parse, finds the successor of a statement and cuts
 * statement texts from the source. Statements lie in one flat list in source order, and the
 * navigation methods work out nesting by scanning it for a smaller or equal Level. They need
 * ListIndex to match the list position, which Reindex restores after removals. FindVar and
 * FindCursor normalise the name by Dialect, so Dialect must be set before they are called.
 */
#include "tarnwick/block/parse_context.h"

#include "tarnwick/block/identifiers.h"
#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

std::string TParseContext::Normalize(std::string_view name) const {
  return IdentifierText(name, Dialect);
}

// Expects a name already normalised; among duplicates the first declared wins.
TVar* TParseContext::FindVarExact(std::string_view name) const {
  for (const auto& v : Vars)
    if (v->Name == name) return v.get();
  return nullptr;
}

TVar* TParseContext::FindVar(std::string_view name) const {
  return FindVarExact(Normalize(name));
}

TSQLCursor* TParseContext::FindCursor(std::string_view name) const {
  const std::string n = Normalize(name);
  for (const auto& c : Cursors)
    if (c->Name == n) return c.get();
  return nullptr;
}

int TParseContext::IndexOfVar(const TVar* var) const {
  for (std::size_t i = 0; i < Vars.size(); ++i)
    if (Vars[i].get() == var) return static_cast<int>(i);
  return -1;
}

int TParseContext::OutputCount() const {
  int n = 0;
  for (const auto& v : Vars)
    if (v->VarKind == 2) ++n;
  return n;
}

void TParseContext::AddUsedObject(std::string_view name, int kind) {
  UsedObjects.push_back({Normalize(name), kind});
}

void TParseContext::Reindex() {
  for (std::size_t i = 0; i < Statements.size(); ++i)
    Statements[i]->ListIndex = static_cast<int>(i);
}

TUVAProcStatement* TParseContext::GetItem(int index) const {
  if (index < 0 || index >= static_cast<int>(Statements.size())) return nullptr;
  return Statements[static_cast<std::size_t>(index)].get();
}

TUVAProcStatement* TParseContext::NextAtOrAbove(const TUVAProcStatement* s) const {
  // Rejects null and a statement whose ListIndex does not lead back to it, such as one of another
  // context. Deeper statements that follow are inside s and are skipped: with levels 1, 2, 2, 1
  // the first leads to the fourth.
  if (!s || GetItem(s->ListIndex) != s) return nullptr;
  for (int i = s->ListIndex + 1; i < static_cast<int>(Statements.size()); ++i)
    if (Statements[static_cast<std::size_t>(i)]->Level <= s->Level)
      return Statements[static_cast<std::size_t>(i)].get();
  return nullptr;
}

TUVAProcStatement* TParseContext::Enclosing(const TUVAProcStatement* s) const {
  if (!s || s->Level == 0 || GetItem(s->ListIndex) != s) return nullptr;
  for (int i = s->ListIndex - 1; i >= 0; --i)
    if (Statements[static_cast<std::size_t>(i)]->Level < s->Level)
      return Statements[static_cast<std::size_t>(i)].get();
  return nullptr;
}

TUVAProcStatement* TParseContext::NextStatement(const TUVAProcStatement* s) const {
  if (!s) return nullptr;
  if (s->Kind == sk::Break || s->Kind == sk::Continue) {
    // Break goes on after the nearest enclosing loop and Continue returns to that loop; outside a
    // loop there is no successor.
    for (TUVAProcStatement* e = Enclosing(s); e; e = Enclosing(e))
      if (sk::IsLoop(e->Kind)) return s->Kind == sk::Break ? NextStatement(e) : e;
    return nullptr;
  }
  TUVAProcStatement* p = NextAtOrAbove(s);
  // The end of a first branch must not run into the second, which follows it at the same level, so
  // control moves past the enclosing statement.
  if (p && p->Level == s->Level && s->Level > 0) {
    TUVAProcStatement* e = Enclosing(s);
    if (e && e->Branch2 == p) return NextStatement(e);
  }
  // Here s is the last of its block. An enclosing loop is itself the successor; otherwise the
  // search climbs: with a loop at level 0, a compound at 1 and an assignment at 2, the assignment
  // leads back to the loop.
  if ((p && p->Level < s->Level) || (!p && s->Level > 0)) {
    TUVAProcStatement* e = Enclosing(s);
    if (!e) return p;
    return sk::IsLoop(e->Kind) ? e : NextStatement(e);
  }
  return p;
}

void TParseContext::FinalizeTexts(std::string_view source) {
  // Byte offsets of every code point, needed only when the text is not plain ASCII.
  std::vector<std::size_t> offsets;
  bool ascii = true;
  for (unsigned char c : source)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii) {
    offsets.reserve(source.size() + 1);
    // Continuation bytes (10xxxxxx) start no character: the bytes C3 A9 61 give offsets 0 and 2,
    // and the closing entry 3 marks the end.
    for (std::size_t i = 0; i < source.size(); ++i)
      if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) offsets.push_back(i);
    offsets.push_back(source.size());
  }
  const std::size_t cpCount = ascii ? source.size() : offsets.size() - 1;
  auto slice = [&](std::size_t from, std::size_t to) -> std::string_view {  // 0-based cps
    if (from > cpCount) from = cpCount;
    if (to > cpCount) to = cpCount;
    if (to <= from) return {};
    if (ascii) return source.substr(from, to - from);
    return source.substr(offsets[from], offsets[to] - offsets[from]);
  };

  for (std::size_t i = 0; i < Statements.size(); ++i) {
    TUVAProcStatement& s = *Statements[i];
    s.NextSameLevel = nullptr;
    // Just the direct neighbour is linked: levels 1, 2, 1 leave the first without a link.
    if (i + 1 < Statements.size() && Statements[i + 1]->Level == s.Level)
      s.NextSameLevel = Statements[i + 1].get();
    s.RunCount = 0;
    s.Text.clear();
    if (s.SourceStart <= 0 || s.SourceEnd <= s.SourceStart) continue;
    const std::size_t base = static_cast<std::size_t>(s.SourceStart - 1);
    const std::size_t len = static_cast<std::size_t>(s.SourceEnd - s.SourceStart);
    std::size_t p = 0;  // 0-based, relative to the statement's span
    for (const auto& [rs, re] : s.InputSpans) {
      // Spans are half-open and must ascend; one that overlaps its predecessor or passes the end
      // is skipped. In "A = :B" the span 4 to 6 replaces the colon and the name.
      if (rs < static_cast<int>(p) || re > static_cast<int>(len) || re < rs) continue;
      s.Text += slice(base + p, base + static_cast<std::size_t>(rs));
      s.Text += " ? ";
      p = static_cast<std::size_t>(re);
    }
    s.Text += slice(base + p, base + len);
    if (!s.Alias.empty() &&
        (s.Kind == sk::Delete || s.Kind == sk::Insert || s.Kind == sk::Update)) {
      // Searching an upper-case copy ignores case. The first match alone becomes a space, so with
      // the alias db the "db." of "insert into db.T" goes and T stays.
      const std::string upper = AsciiUpper(s.Text);
      std::string prefix = AsciiUpper(s.Alias);
      prefix.push_back('.');
      const std::size_t at = upper.find(prefix);
      if (at != std::string::npos) s.Text.replace(at, prefix.size(), 1, ' ');
    }
  }
}

}  // namespace tarnwick::block
