#include "tarnwick/CASE/script_producer.h"

#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/stored_source.h"
#include "tarnwick/CASE/text_uses.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

namespace tarnwick::model {

namespace {

constexpr const char* kCRLF = "\r\n";
const std::string kTwo = "\r\n\r\n";

// N' of a formatted name: its enclosing double quotes removed, then as a literal.
std::string NameLiteral(const std::string& formatted) { return QuoteLiteral(DequoteString(formatted, '"')); }

}  // namespace

std::string MakeCommentBanner(const std::string& title) {
    const std::string line = "/*" + std::string(76, '*') + "*/";
    const int len = static_cast<int>(CharLength(title));
    const int a = std::max(0, (76 - len) / 2);
    const int b = std::max(0, 76 - len - (76 - len) / 2);
    return line + kCRLF + "/*" + std::string(static_cast<std::size_t>(a), ' ') + title +
           std::string(static_cast<std::size_t>(b), ' ') + "*/" + kCRLF + line;
}

void TCaseScriptProducer::WriteText(const std::string& text) {
    if (text.empty()) return;
    if (Output) {
        Output->write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!*Output) throw ModelError("Cannot write the script");
    } else {
        ResultText += text;
    }
}

void TCaseScriptProducer::SectionHead(const std::string& title, bool plain) {
    WriteText((plain ? std::string() : kTwo) + MakeCommentBanner(title) + kTwo);
}

void TCaseScriptProducer::PrepareHook() {
    if (Trim(document_->HookBlock).empty()) return;
    hook_ = services_.PrepareBlock(document_->HookBlock);
    if (hook_ && hook_->InputCount() > 0 && hook_->OutputCount() == 0)
        throw ModelError("The model's hook block has an input parameter but no output parameter");
}

std::string TCaseScriptProducer::ApplyHook(const std::string& statement) {
    if (!hook_ || hook_->InputCount() < 1) return statement;
    hook_->Run({statement});
    return hook_->Output(0).value_or(std::string());
}

void TCaseScriptProducer::Produce() {
    if (!document_) throw ModelError("The script producer has no document");
    PrepareHook();
    // A model read from a dialect 1 database says so in its head.
    static const std::regex dialect1(R"((^|\n)\s*SET\s+SQL\s+DIALECT\s+1\s*;)", std::regex::icase);
    dialect1_ = std::regex_search(document_->ScriptHeader, dialect1);
    if (!document_->ScriptHeader.empty()) WriteText(document_->ScriptHeader + kTwo);
    ProduceAutoIncrement();
    Domains();
    Generators();
    Exceptions();
    Procedures(1);
    TablesAndViews();
    if (!domainChecks_.empty()) {
        SectionHead("Domain checks", false);
        WriteText(domainChecks_);
    }
    Progress("Processing primary keys...");
    SectionHead("Primary keys", false);
    WriteText(primaryKeys_);
    SectionHead("Unique constraints", false);
    WriteText(uniques_);
    Progress("Processing foreign keys...");
    SectionHead("Foreign keys", false);
    WriteText(foreignKeys_);
    Progress("Processing check constraints...");
    SectionHead("Check constraints", false);
    WriteText(checks_);
    Progress("Processing indices...");
    SectionHead("Indices", false);
    WriteText(indices_);
    Triggers();
    Procedures(2);
    Progress("Processing object descriptions...");
    if (Flags & kDescriptions) {
        SectionHead("Object descriptions", false);
        WriteText(descriptions_);
    }
    if (!document_->ScriptFooter.empty()) WriteText(kTwo + document_->ScriptFooter);
}

void TCaseScriptProducer::Describe(const DescribeTexts& texts, const std::string& n, const std::string& description) {
    if (Trim(description).empty()) return;
    std::string s;
    if (Flags & kSystemTableDescriptions)
        s = std::string(texts.update) + kCRLF + "SET RDB$DESCRIPTION = " + QuoteLiteral(TrimRight(description)) + kCRLF +
            texts.where + NameLiteral(n) + ");";
    else if (!*texts.describe)  // DESCRIBE has no form for an index: Firebird's own statement
        s = "COMMENT ON INDEX " + n + " IS " + QuoteLiteral(TrimRight(description)) + ";";
    else
        s = texts.describe + n + " " + QuoteLiteral(TrimRight(description)) + ";";
    descriptions_ += ApplyHook(s) + kTwo;
}

void TCaseScriptProducer::DescribeField(const std::string& f, const std::string& t, const std::string& description) {
    if (Trim(description).empty()) return;
    std::string s;
    if (Flags & kSystemTableDescriptions)
        s = std::string("UPDATE RDB$RELATION_FIELDS") + kCRLF + "SET RDB$DESCRIPTION = " + QuoteLiteral(TrimRight(description)) +
            kCRLF + "WHERE (RDB$RELATION_NAME = " + NameLiteral(t) + ") AND (" + "RDB$FIELD_NAME = " + NameLiteral(f) + ");";
    else
        s = "DESCRIBE FIELD " + f + " TABLE " + t + " " + QuoteLiteral(TrimRight(description)) + ";";
    descriptions_ += ApplyHook(s) + kTwo;
}

void TCaseScriptProducer::ProduceAutoIncrement() {
    Progress("Processing autoincrement fields...");
    if (Trim(document_->AutoIncrementBlock).empty()) return;
    std::unique_ptr<ModelBlock> block = services_.PrepareBlock(document_->AutoIncrementBlock);
    const std::int32_t doc = services_.HandleOf(document_);
    for (const auto& entry : document_->GetTableList()) {
        TCaseTable& table = *entry.object;
        table.OnStatement = [this](TCaseTable&, std::string& s) { s = ApplyHook(s); };
        struct Clear {
            TCaseTable& t;
            ~Clear() { t.OnStatement = nullptr; }
        } clear{table};
        if (!table.Generate) continue;
        for (auto& field : table.Fields.items) {
            if (!field->Generate || !field->AutoIncrement) continue;
            std::vector<std::variant<std::string, std::int32_t>> inputs = {doc, services_.HandleOf(&table),
                                                                           services_.HandleOf(field.get())};
            inputs.resize(std::min<std::size_t>(inputs.size(), static_cast<std::size_t>(std::max(0, block->InputCount()))));
            block->Run(inputs);
            for (int k = 0; k < 2 && k < block->OutputCount(); ++k) {
                std::optional<std::string> out = block->Output(k);
                if (!out || Trim(*out).empty()) continue;
                (k == 0 ? autoIncGenerators_ : autoIncTriggers_) += *out + kCRLF;
            }
        }
    }
}

void TCaseScriptProducer::Domains() {
    Progress("Processing domains...");
    SectionHead("Domains", true);
    for (auto& d : document_->Domains.items) {
        if (!d->Generate) continue;
        d->Names = Names();
        // A check that reads a table (or cannot be read) is added once the tables and views exist:
        // the domain's columns, even those of the table its check reads, need the domain first.
        const bool later = !Trim(d->Check).empty() && [&] {
            const std::optional<TextUses> uses = ReadExpressionUses(Trim(d->Check));
            return !uses || !uses->relations.empty();
        }();
        if (later) domainChecks_ += ApplyHook(d->GetAddCheckDDL() + ";") + kTwo;
        WriteText(ApplyHook(d->GetCreateDDL(!later) + ";") + kTwo);
        Describe({"DESCRIBE DOMAIN ", "UPDATE RDB$FIELDS", "WHERE (RDB$FIELD_NAME = "},
                 d->GetFormattedName(), d->Description);
    }
}

void TCaseScriptProducer::Generators() {
    Progress("Processing generators...");
    struct Entry {
        std::string name;
        TCGenerator* generator;
    };
    std::vector<Entry> list;
    for (auto& g : document_->Generators.items) list.push_back({g->Name, g.get()});
    for (const auto& t : document_->GetTriggerList()) {
        if (!t.object->Generate) continue;
        std::vector<std::string> names;
        ExtractGeneratorNames(t.object->GetCreateDDL(), names, true, true);
        for (std::string& n : names) {
            if (n.empty() || n[0] != '"') n = UpperCase(n);
            if (std::none_of(list.begin(), list.end(), [&](const Entry& e) { return e.name == n; }))
                list.push_back({n, nullptr});
        }
    }
    if (!list.empty()) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Entry& a, const Entry& b) { return UpperCase(a.name) < UpperCase(b.name); });
        SectionHead("Generators", false);
        for (const Entry& e : list) {
            std::string t = ApplyHook("CREATE GENERATOR " + e.name + ";") + kCRLF;
            if ((Flags & kGeneratorValues) && e.generator)
                t += ApplyHook("SET GENERATOR " + e.name + " TO " + std::to_string(e.generator->Value) + ";") + kTwo;
            WriteText(t);
        }
    }
    if (!Trim(autoIncGenerators_).empty()) {
        SectionHead("Generators for autoincrement fields", false);
        WriteText(Trim(autoIncGenerators_) + kTwo);
    }
}

void TCaseScriptProducer::Exceptions() {
    Progress("Processing exceptions...");
    SectionHead("Exceptions", true);
    for (auto& e : document_->Exceptions.items) {
        if (!e->Generate) continue;
        e->Names = Names();
        WriteText(ApplyHook(e->GetCreateDDL(document_->CharSet) + ";") + kTwo);
        Describe({"DESCRIBE EXCEPTION ", "UPDATE RDB$EXCEPTIONS", "WHERE (RDB$EXCEPTION_NAME = "},
                 e->GetFormattedName(), e->Description);
    }
}

namespace {

bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// A name at `at` (quoted or bare); its end in `end`, its text (bare ones upper-cased) in `name`.
bool ReadName(const std::string& s, std::size_t at, std::size_t& end, std::string& name, bool& quoted) {
    name.clear();
    quoted = at < s.size() && s[at] == '"';
    if (quoted) {
        for (std::size_t p = at + 1; p < s.size(); ++p) {
            if (s[p] != '"') {
                name += s[p];
            } else if (p + 1 < s.size() && s[p + 1] == '"') {
                name += '"';
                ++p;
            } else {
                end = p + 1;
                return true;
            }
        }
        return false;
    }
    std::size_t p = at;
    while (p < s.size() && IdentChar(s[p])) ++p;
    if (p == at) return false;
    name = UpperCase(s.substr(at, p - at));
    end = p;
    return true;
}

std::size_t SkipBlanks(const std::string& s, std::size_t p) {
    while (p < s.size() && static_cast<unsigned char>(s[p]) <= 32) ++p;
    return p;
}

// "TYPE OF COLUMN" starting at `at`; the position after it.
bool TypeOfColumnAt(const std::string& s, std::size_t at, std::size_t& after) {
    if (at > 0 && IdentChar(s[at - 1])) return false;
    std::size_t p = at;
    for (const char* word : {"TYPE", "OF", "COLUMN"}) {
        const std::size_t n = std::strlen(word);
        if (p + n > s.size() || !SameText(s.substr(p, n), word) || (p + n < s.size() && IdentChar(s[p + n])))
            return false;
        p = SkipBlanks(s, p + n);
    }
    after = p;
    return true;
}

}  // namespace

// The parameters of a procedure's first, empty form: a TYPE OF COLUMN of a model table's field
// stands as that field's own type (or domain), since the table does not exist yet. One that names a
// view's column, a computed field of no type or what the model lacks stays.
std::string TCaseScriptProducer::StubParameters(const std::string& parameters, std::vector<std::string>& reads,
                                                bool& computed) {
    std::string out;
    std::size_t i = 0;
    while (i < parameters.size()) {
        const char c = parameters[i];
        std::size_t after = 0, tableEnd = 0, fieldEnd = 0;
        std::string table, field;
        bool tableQuoted = false, fieldQuoted = false;
        if (SqlLexemeAt(parameters, i) != SqlLexeme::Other) {
            const std::size_t end = SkipSqlLexeme(parameters, i).end;
            out.append(parameters, i, end - i);
            i = end;
            continue;
        }
        if (TypeOfColumnAt(parameters, i, after) && ReadName(parameters, after, tableEnd, table, tableQuoted) &&
                   tableEnd < parameters.size() && parameters[tableEnd] == '.' &&
                   ReadName(parameters, tableEnd + 1, fieldEnd, field, fieldQuoted)) {
            const TCField* found = nullptr;
            for (const auto& t : document_->GetTableList()) {
                if (tableQuoted ? t.object->Name != table : !SameText(t.object->Name, table)) continue;
                for (const auto& f : t.object->Fields.items)
                    if (fieldQuoted ? f->Name == field : SameText(f->Name, field)) found = f.get();
            }
            const bool isComputed = found && !Trim(found->ComputedBy).empty();
            if (isComputed && !found->ComputedTypeText().empty()) {
                out += found->ComputedTypeText();
                i = fieldEnd;
                continue;
            }
            if (found && !isComputed && (found->TypeCode != 0 || !found->Domain.empty())) {
                if (!found->Domain.empty()) {
                    out += FormatModelIdentifier(found->Domain, Names());
                } else {
                    out += found->GetTypeText();
                    if (!found->CharacterSet.empty()) out += " CHARACTER SET " + found->CharacterSet;
                }
                i = fieldEnd;
                continue;
            }
            if (found) computed = true;
            reads.push_back(table);
        }
        out += c;
        ++i;
    }
    return out;
}

std::string TCaseScriptProducer::ProcedureStatement(TCProcedure& p, int pass, std::vector<std::string>& reads,
                                                    bool& computed) {
    p.Names = Names();
    ModuleParts parts = services_.SplitModuleSource(p.Source);
    parts.parameters = Trim(parts.parameters);
    parts.returns = Trim(parts.returns);
    parts.declarations = Trim(parts.declarations);
    parts.body = Trim(parts.body);
    if (pass == 1) {
        parts.parameters = StubParameters(parts.parameters, reads, computed);
        parts.returns = StubParameters(parts.returns, reads, computed);
    }
    std::string t = (pass == 1 ? "CREATE PROCEDURE " : "ALTER PROCEDURE ") + p.GetFormattedName() + parts.parameters;
    if (!parts.returns.empty()) t += std::string(kCRLF) + "RETURNS " + parts.returns;
    t += std::string(kCRLF) + "AS";
    if (pass == 1) {
        t += std::string(kCRLF) + "BEGIN" + kCRLF + (parts.returns.empty() ? "  EXIT;" : "  SUSPEND;") + kCRLF + "END";
    } else {
        if (!parts.declarations.empty()) t += kCRLF + parts.declarations;
        t += kCRLF + parts.body;
    }
    return ApplyHook(EndLineComment(t) + "^") + "\r\n\r\n\r\n";
}

void TCaseScriptProducer::Procedures(int pass) {
    Progress("Processing procedures...");
    SectionHead("Procedures", true);
    WriteText(ApplyHook("SET TERM ^ ;") + kTwo);
    std::vector<TCProcedure*> list;
    for (auto& p : document_->Procedures.items) list.push_back(p.get());
    std::map<const TCProcedure*, std::vector<const TCaseView*>> typing;
    if (pass == 2) typing = OrderAfterTypingViews(list);
    std::set<const TCaseView*> madeAgain;
    for (TCProcedure* p : list) {
        if (!p->Generate || (pass == 2 && bodiesWritten_.count(UpperCase(p->Name)))) continue;
        // Firebird keeps a view's columns as the connection first read them (a check, trigger or body
        // may have, before the real head of the procedure under it): the view made again with its
        // own text is read afresh, so the parameter takes its final type.
        if (const auto it = typing.find(p); it != typing.end())
            for (const TCaseView* v : it->second) {
                static const std::regex create(R"(^\s*CREATE\s+(OR\s+ALTER\s+)?VIEW\b)", std::regex::icase);
                std::string text = Trim(v->Body);
                if (!std::regex_search(text, create) || !madeAgain.insert(v).second) continue;
                text = std::regex_replace(text, create, "ALTER VIEW", std::regex_constants::format_first_only);
                while (!text.empty() && (text.back() == ';' || static_cast<unsigned char>(text.back()) <= 32))
                    text.pop_back();
                WriteText(ApplyHook(EndLineComment(text) + "^") + kTwo);
            }
        std::vector<std::string> reads;
        bool computed = false;
        const std::string t = ProcedureStatement(*p, pass, reads, computed);
        // A stub whose parameters take the type of a view's column can only be created once the view
        // exists, and a view that selects from the procedure only after the stub: the stub is
        // ordered with the views. One that names a computed field of no type follows the computed fields.
        if (computed) {
            deferredStubs_ += t;
            deferredStubNames_.insert(UpperCase(p->Name));
        } else if (!reads.empty()) {
            stubs_.push_back({p->Name, nullptr, nullptr, t, reads});
        } else {
            WriteText(t);
        }
        if (pass == 1) Describe({"DESCRIBE PROCEDURE ", "UPDATE RDB$PROCEDURES", "WHERE (RDB$PROCEDURE_NAME = "},
                                p->GetFormattedName(), p->Description);
    }
    WriteText(ApplyHook("SET TERM ; ^") + kTwo);
}

std::map<const TCProcedure*, std::vector<const TCaseView*>> TCaseScriptProducer::OrderAfterTypingViews(
    std::vector<TCProcedure*>& list) {
    std::map<const TCProcedure*, std::vector<const TCaseView*>> typing;
    std::map<const TCProcedure*, std::set<std::string>> firsts;   // upper-cased names of procedures under them
    std::set<std::string> names;
    for (const TCProcedure* p : list) names.insert(UpperCase(p->Name));
    for (const TCProcedure* p : list) {
        if (!p->Generate) continue;
        ModuleParts parts = services_.SplitModuleSource(p->Source);
        std::vector<std::string> reads;
        bool computed = false;
        StubParameters(parts.parameters, reads, computed);
        StubParameters(parts.returns, reads, computed);
        for (const std::string& r : reads)
            for (const auto& v : document_->GetViewList()) {
                if (!SameText(v.name, r) || !v.object->Generate) continue;
                std::set<std::string> under;
                for (const std::string& n : ReadThroughViews({v.name}))
                    if (names.count(n) && n != UpperCase(p->Name)) under.insert(n);
                if (under.empty()) continue;
                typing[p].push_back(v.object);
                firsts[p].insert(under.begin(), under.end());
            }
    }
    // Each typed procedure moves past the last of its procedures; a loop (no database holds one) stops
    // after as many moves as the list squared.
    for (std::size_t i = 0, moves = 0; i < list.size() && moves <= list.size() * list.size(); ++i) {
        const auto f = firsts.find(list[i]);
        if (f == firsts.end()) continue;
        const auto from = list.begin() + static_cast<std::ptrdiff_t>(i);
        const auto last = std::find_if(list.rbegin(), std::make_reverse_iterator(from + 1),
                                       [&](const TCProcedure* q) { return f->second.count(UpperCase(q->Name)) > 0; });
        if (last == std::make_reverse_iterator(from + 1)) continue;
        std::rotate(from, from + 1, last.base());
        --i;
        ++moves;
    }
    return typing;
}

// Firebird 3 refuses to alter a procedure once a view reads a view over it (the second view's
// column rests on the procedure's parameter domain). Such a procedure gets its body just before
// the first of those views; the relations its body names that come later are moved ahead of that
// view with what they read, unless they read the procedure themselves: then the procedure keeps
// its body for the last pass, which Firebird refuses, and the loss is named.
void TCaseScriptProducer::BodiesBeforeViewsOverViews(std::vector<OrderEntry>& order) {
    std::vector<std::vector<std::string>> reads;
    for (const OrderEntry& e : order)
        reads.push_back(e.view && e.view->Generate ? EntryReads(e).value_or(std::vector<std::string>()) : e.stubReads);
    auto readsAny = [&](std::size_t k, const std::set<std::string>& names) {
        return std::any_of(reads[k].begin(), reads[k].end(),
                           [&](const std::string& r) { return names.count(UpperCase(r)) > 0; });
    };
    for (auto& p : document_->Procedures.items) {
        const std::string name = UpperCase(p->Name);
        if (!p->Generate || deferredStubNames_.count(name)) continue;
        std::set<std::string> over;
        for (std::size_t k = 0; k < order.size(); ++k)
            if (order[k].view && readsAny(k, {name})) over.insert(UpperCase(order[k].name));
        std::size_t first = 0;
        while (first < order.size() && !(order[first].view && readsAny(first, over))) ++first;
        if (over.empty() || first == order.size()) continue;
        // What the body names from there on, and what that reads from there on.
        std::set<std::size_t> needed;
        std::vector<std::size_t> todo;
        for (std::size_t k = first; k < order.size(); ++k)
            if (MentionsName(p->Source, order[k].name)) todo.push_back(k);
        std::string blocked;
        for (const std::string& d : deferredStubNames_)
            if (MentionsName(p->Source, d)) blocked = d;
        while (!todo.empty() && blocked.empty()) {
            const std::size_t k = todo.back();
            todo.pop_back();
            if (!needed.insert(k).second) continue;
            // A view straight over the procedure may stand when its body is altered; one over such
            // a view may not.
            if (SameText(order[k].name, name) || readsAny(k, over)) blocked = order[k].name;
            for (const std::string& r : reads[k])
                for (std::size_t j = first; j < order.size(); ++j)
                    if (SameText(order[j].name, r)) todo.push_back(j);
        }
        if (!blocked.empty()) {
            const std::string warning = "Procedure " + p->Name + " keeps no body: Firebird refuses it after view " +
                                        order[first].name + ", which reads a view over the procedure, and the body "
                                        "reads " + blocked + ", which cannot be made before that view";
            Progress(warning);
            if (OnWarning) OnWarning(warning);
            continue;
        }
        std::vector<OrderEntry> moved;
        std::vector<std::vector<std::string>> movedReads;
        for (auto it = needed.rbegin(); it != needed.rend(); ++it) {
            moved.insert(moved.begin(), order[*it]);
            movedReads.insert(movedReads.begin(), reads[*it]);
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(*it));
            reads.erase(reads.begin() + static_cast<std::ptrdiff_t>(*it));
        }
        std::vector<std::string> none;
        bool computed = false;
        moved.push_back({p->Name, nullptr, nullptr, ProcedureStatement(*p, 2, none, computed), {}});
        movedReads.emplace_back();
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(first), moved.begin(), moved.end());
        reads.insert(reads.begin() + static_cast<std::ptrdiff_t>(first), movedReads.begin(), movedReads.end());
        bodiesWritten_.insert(name);
    }
}

// What the entry reads: a view's query. A view that cannot be read answers nothing. A table reads
// nothing here: a computed field that reads another relation gets its expression once every table
// and view exists (DeferComputedFields), so the table need not follow that relation, and must not
// when the relation reads the table.
std::optional<std::vector<std::string>> TCaseScriptProducer::EntryReads(const OrderEntry& entry) {
    if (!entry.stub.empty()) return entry.stubReads;
    std::vector<std::string> reads;
    if (!entry.view || !entry.view->Generate || Trim(entry.view->Body).empty()) return reads;
    const std::optional<std::string> query = ViewQuery(entry.view->Body);
    std::optional<TextUses> uses;
    if (query) uses = ReadQueryUses(*query);
    if (!uses) return std::nullopt;
    return uses->relations;
}

void TCaseScriptProducer::SortByDependencies(std::vector<OrderEntry>& list) {
    const int n = static_cast<int>(list.size());
    // Each entry may move at most as many times as there are entries: a cycle of views or computed
    // fields reading each other ends instead of moving the same entries back and forth.
    auto indexOf = [&](const std::string& name) {
        for (int k = 0; k < n; ++k)
            if (SameText(list[static_cast<std::size_t>(k)].name, name)) return k;
        return -1;
    };
    std::vector<int> moveCount(list.size(), 0);  // by original position, carried along with the entry
    std::vector<int> origin(list.size());
    for (int k = 0; k < n; ++k) origin[static_cast<std::size_t>(k)] = k;
    auto move = [&](int from, int to) {
        const OrderEntry moved = list[static_cast<std::size_t>(from)];
        const int o = origin[static_cast<std::size_t>(from)];
        list.erase(list.begin() + from);
        origin.erase(origin.begin() + from);
        list.insert(list.begin() + to, moved);
        origin.insert(origin.begin() + to, o);
    };
    int i = n - 1;
    while (i >= 0) {
        int c = i;
        const OrderEntry entry = list[static_cast<std::size_t>(i)];
        int& count = moveCount[static_cast<std::size_t>(origin[static_cast<std::size_t>(c)])];
        const std::optional<std::vector<std::string>> reads = EntryReads(entry);
        if (!reads) {
            // A view whose query cannot be read goes after every other entry, once; what reads it
            // still moves behind it.
            if (unreadable_.insert(UpperCase(entry.name)).second) {
                const std::string warning =
                    "The SELECT of view " + entry.name + " cannot be read; it is written after the other views";
                Progress(warning);
                if (OnWarning) OnWarning(warning);
            }
            if (count == 0 && c < n - 1) {
                count = n;
                move(c, n - 1);
                c = n - 1;
            }
        }
        for (const std::string& rel : reads.value_or(std::vector<std::string>())) {
            const int k = indexOf(rel);
            if (k >= 0 && c < k && count < n) {
                ++count;
                move(c, k);
                c = k;
            }
        }
        if (c == i) --i;
    }
}

void TCaseScriptProducer::TablesAndViews() {
    SectionHead("Tables and Views", false);
    Progress("Resolving dependencies of tables and views...");
    std::vector<OrderEntry> order;
    for (const auto& t : document_->GetTableList()) order.push_back({t.name, t.object, nullptr, {}, {}});
    for (const auto& v : document_->GetViewList()) order.push_back({v.name, nullptr, v.object, {}, {}});
    order.insert(order.end(), stubs_.begin(), stubs_.end());
    SortByDependencies(order);
    SortByDependencies(order);
    BodiesBeforeViewsOverViews(order);
    Progress("Processing tables and views...");
    for (const OrderEntry& e : order) {
        if (!e.stub.empty()) {
            WriteText(ApplyHook("SET TERM ^ ;") + kTwo + e.stub + ApplyHook("SET TERM ; ^") + kTwo);
        } else if (e.table) {
            e.table->OnStatement = [this](TCaseTable&, std::string& s) { s = ApplyHook(s); };
            struct Clear {
                TCaseTable& t;
                ~Clear() { t.OnStatement = nullptr; }
            } clear{*e.table};
            if (e.table->Generate) ProduceTable(*e.table);
        } else if (e.view && e.view->Generate) {
            std::string s = EndLineComment(Trim(e.view->Body));
            if (s.empty() || s.back() != ';') s += ";";
            WriteText(ApplyHook(s) + kTwo);
            Describe({"DESCRIBE VIEW ", "UPDATE RDB$RELATIONS", "WHERE (RDB$RELATION_NAME = "},
                     e.view->GetFormattedName(), e.view->Description);
        }
    }
    if (!deferredFields_.empty()) {
        SectionHead("Computed fields", false);
        WriteText(OrderedComputedFields());
    }
    if (!deferredStubs_.empty()) {
        SectionHead("Procedures", false);
        WriteText(ApplyHook("SET TERM ^ ;") + kTwo + deferredStubs_ + ApplyHook("SET TERM ; ^") + kTwo);
    }
}

// A computed field that reads a field declared after it (or one so deferred), another relation, or
// what cannot be read, is written COMPUTED BY (NULL) in its table and gets its expression once every
// table and view exists, as isql-fb -x writes such fields.
void TCaseScriptProducer::DeferComputedFields(TCaseTable& table) {
    std::set<std::string> later, deferred;  // upper-cased field names
    for (auto& f : table.Fields.items)
        if (f->Generate) later.insert(UpperCase(f->Name));
    for (auto& f : table.Fields.items) {
        if (!f->Generate) continue;
        const std::string name = UpperCase(f->Name);
        later.erase(name);
        if (Trim(f->ComputedBy).empty()) continue;
        const std::optional<TextUses> uses = ReadExpressionUses(Trim(f->ComputedBy));
        bool defer = !uses || !uses->relations.empty();
        for (std::size_t k = 0; !defer && k < uses->columns.size(); ++k) {
            const std::string& q = uses->qualifiers[k];
            if (!q.empty() && !SameText(q, table.Name)) continue;
            const std::string column = UpperCase(uses->columns[k]);
            defer = later.count(column) || deferred.count(column) || column == name;
        }
        if (!defer) continue;
        deferred.insert(name);
        DeferredField d{UpperCase(table.Name), name,
                        ApplyHook("ALTER TABLE " + table.GetFormattedName() + " ALTER " + f->GetFormattedName() +
                                  (f->ComputedTypeText().empty() ? "" : " TYPE " + f->ComputedTypeText()) +
                                  " COMPUTED BY (" + EndLineComment(f->ComputedBy) + ");") + kTwo,
                        {}, {}};
        if (uses) {
            d.relations = ReadThroughViews(uses->relations);
            for (std::size_t k = 0; k < uses->columns.size(); ++k)
                if (uses->qualifiers[k].empty() || SameText(uses->qualifiers[k], table.Name))
                    d.columns.insert(UpperCase(uses->columns[k]));
        }
        deferredFields_.push_back(std::move(d));
        f->ComputedBy = "NULL";
    }
}

// The relations, with every relation that the model's views among them read, at any depth.
std::set<std::string> TCaseScriptProducer::ReadThroughViews(std::vector<std::string> relations) {
    std::set<std::string> out;
    while (!relations.empty()) {
        const std::string name = UpperCase(relations.back());
        relations.pop_back();
        if (!out.insert(name).second) continue;
        for (const auto& v : document_->GetViewList()) {
            if (UpperCase(v.name) != name) continue;
            const std::optional<std::string> query = ViewQuery(v.object->Body);
            const std::optional<TextUses> uses = query ? ReadQueryUses(*query) : std::nullopt;
            if (uses) relations.insert(relations.end(), uses->relations.begin(), uses->relations.end());
        }
    }
    return out;
}

// The deferred fields' ALTER statements, each after those of the fields it reads: a computed
// field's type is fixed when its expression is set, from the types of what it reads then. A cycle
// keeps the table order.
std::string TCaseScriptProducer::OrderedComputedFields() {
    const std::size_t n = deferredFields_.size();
    std::vector<std::vector<std::size_t>> before(n);  // the fields each one reads
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const DeferredField& a = deferredFields_[i];
            const DeferredField& b = deferredFields_[j];
            if (i != j && (a.relations.count(b.table) || (a.table == b.table && a.columns.count(b.field))))
                before[i].push_back(j);
        }
    std::string out;
    std::vector<bool> done(n, false);
    for (std::size_t written = 0; written < n;) {
        std::size_t next = n;
        for (std::size_t i = 0; i < n && next == n; ++i)
            if (!done[i] && std::all_of(before[i].begin(), before[i].end(), [&](std::size_t j) { return done[j]; }))
                next = i;
        for (std::size_t i = 0; i < n && next == n; ++i)
            if (!done[i]) next = i;
        done[next] = true;
        out += deferredFields_[next].statement;
        ++written;
    }
    return out;
}

void TCaseScriptProducer::ProduceTable(TCaseTable& table) {
    std::string t;
    if (!table.PreScript.empty()) t = table.PreScript + kTwo;
    table.SetNameStyle(Names());
    // The deferred fields' expressions stand in for NULL only while the table's statement is built.
    std::vector<std::pair<TCField*, std::string>> expressions;
    for (auto& f : table.Fields.items) expressions.emplace_back(f.get(), f->ComputedBy);
    struct Restore {
        std::vector<std::pair<TCField*, std::string>>& saved;
        ~Restore() {
            for (auto& [field, text] : saved) field->ComputedBy = text;
        }
    } restore{expressions};
    DeferComputedFields(table);
    t += ApplyHook(table.GetCreateDDL()) + "\r\n\r\n\r\n";
    if (!table.PostScript.empty()) t += table.PostScript + kTwo;
    WriteText(t);
    Describe({"DESCRIBE TABLE ", "UPDATE RDB$RELATIONS", "WHERE (RDB$RELATION_NAME = "},
             table.GetFormattedName(), table.Description);
    // A column left out of the table has nothing to describe.
    for (auto& f : table.Fields.items)
        if (f->Generate) DescribeField(f->GetFormattedName(), table.GetFormattedName(), f->Description);
    // An index keeps the case of its name whatever the flags (its CREATE INDEX does too).
    for (auto& x : table.Indices.items)
        Describe({"", "UPDATE RDB$INDICES", "WHERE (RDB$INDEX_NAME = "}, FormatModelIdentifier(x->Name, {false, dialect1_}), x->Description);
    auto append = [](std::string& to, const std::string& s) {
        if (!s.empty()) to += kCRLF + s;
    };
    append(primaryKeys_, table.GetPrimaryKeyDDL());
    append(foreignKeys_, table.GetForeignKeysDDL());
    append(uniques_, table.GetUniqueDDL());
    append(checks_, table.GetChecksDDL());
    append(indices_, table.GetIndicesDDL());
}

void TCaseScriptProducer::Triggers() {
    Progress("Processing triggers...");
    SectionHead("Triggers", false);
    WriteText(ApplyHook("SET TERM ^ ;") + kTwo);
    for (const auto& t : document_->GetTriggerList()) {
        if (!t.object->Generate) continue;
        t.object->Names = Names();
        WriteText(ApplyHook(t.object->GetCreateDDL() + kCRLF + "^") + kTwo);
        Describe({"DESCRIBE TRIGGER ", "UPDATE RDB$TRIGGERS", "WHERE (RDB$TRIGGER_NAME = "},
                 t.object->GetFormattedName(), t.object->Description);
    }
    if (!Trim(autoIncTriggers_).empty()) {
        SectionHead("Triggers for autoincrement fields", false);
        WriteText(Trim(autoIncTriggers_) + kTwo);
    }
    WriteText(ApplyHook("SET TERM ; ^") + kTwo);
}

}  // namespace tarnwick::model
