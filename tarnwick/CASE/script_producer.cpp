#include "tarnwick/CASE/script_producer.h"

#include "tarnwick/CASE/note_view.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tarnwick::model {

namespace {

constexpr const char* kCRLF = "\r\n";
const std::string kTwo = "\r\n\r\n";

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// N' of a formatted name: its enclosing double quotes removed, then as a literal.
std::string NameLiteral(const std::string& formatted) { return Quote(DequoteString(formatted, '"')); }

bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }

// The text after the first "<blanks>AS<blanks>SELECT<blanks>" (AS and SELECT in any case), or nothing.
bool AfterAsSelect(const std::string& s, std::string& rest) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!IsBlank(static_cast<unsigned char>(s[i]))) continue;
        std::size_t p = i;
        while (p < s.size() && IsBlank(static_cast<unsigned char>(s[p]))) ++p;
        if (p + 2 > s.size() || !SameText(s.substr(p, 2), "AS")) continue;
        p += 2;
        std::size_t q = p;
        while (q < s.size() && IsBlank(static_cast<unsigned char>(s[q]))) ++q;
        if (q == p || q + 6 > s.size() || !SameText(s.substr(q, 6), "SELECT")) continue;
        q += 6;
        std::size_t e = q;
        while (e < s.size() && IsBlank(static_cast<unsigned char>(s[e]))) ++e;
        if (e == q) continue;
        rest = s.substr(e);
        return true;
    }
    return false;
}

bool StartsWithWord(const std::string& e, const char* word) {
    const std::size_t n = std::strlen(word);
    return e.size() > n && SameText(e.substr(0, n), word) && IsBlank(static_cast<unsigned char>(e[n]));
}

std::string DropFinalSemicolon(std::string s) {
    if (!s.empty() && s.back() == ';') s.pop_back();
    return s;
}

// The SELECT of a view without its closing WITH CHECK OPTION, which is no part of a SELECT the
// block parser reads.
std::string DropCheckOption(std::string s) {
    static const char* words[] = {"OPTION", "CHECK", "WITH"};
    std::size_t end = s.size();
    for (const char* word : words) {
        while (end > 0 && IsBlank(static_cast<unsigned char>(s[end - 1]))) --end;
        const std::size_t n = std::strlen(word);
        if (end < n || !SameText(s.substr(end - n, n), word)) return s;
        end -= n;
        if (end == 0 || !IsBlank(static_cast<unsigned char>(s[end - 1]))) return s;
    }
    return Trim(s.substr(0, end));
}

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
    if (!document_->ScriptHeader.empty()) WriteText(document_->ScriptHeader + kTwo);
    ProduceAutoIncrement();
    Domains();
    Generators();
    Exceptions();
    Procedures(1);
    TablesAndViews();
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

void TCaseScriptProducer::Describe(const std::string& kind, const std::string& table, const std::string& column,
                                   const std::string& n, const std::string& description) {
    if (Trim(description).empty()) return;
    std::string s;
    if (Flags & kSystemTableDescriptions)
        s = "UPDATE RDB$" + table + kCRLF + "SET RDB$DESCRIPTION = " + Quote(TrimRight(description)) + kCRLF +
            "WHERE (RDB$" + column + " = " + NameLiteral(n) + ");";
    else
        s = "DESCRIBE " + kind + " " + n + " " + Quote(TrimRight(description)) + ";";
    descriptions_ += ApplyHook(s) + kTwo;
}

void TCaseScriptProducer::DescribeField(const std::string& f, const std::string& t, const std::string& description) {
    if (Trim(description).empty()) return;
    std::string s;
    if (Flags & kSystemTableDescriptions)
        s = std::string("UPDATE RDB$RELATION_FIELDS") + kCRLF + "SET RDB$DESCRIPTION = " + Quote(TrimRight(description)) +
            kCRLF + "WHERE (RDB$RELATION_NAME = " + NameLiteral(t) + ") AND (" + "RDB$FIELD_NAME = " + NameLiteral(f) + ");";
    else
        s = "DESCRIBE FIELD " + f + " TABLE " + t + " " + Quote(TrimRight(description)) + ";";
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
        d->UpperCaseNames = Flags & kUpperCase;
        WriteText(ApplyHook(d->GetCreateDDL() + ";") + kTwo);
        Describe("DOMAIN", "FIELDS", "FIELD_NAME", d->GetFormattedName(), d->Description);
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
        e->UpperCaseNames = Flags & kUpperCase;
        WriteText(ApplyHook(e->GetCreateDDL() + ";") + kTwo);
        Describe("EXCEPTION", "EXCEPTIONS", "EXCEPTION_NAME", e->GetFormattedName(), e->Description);
    }
}

void TCaseScriptProducer::Procedures(int pass) {
    Progress("Processing procedures...");
    SectionHead("Procedures", true);
    WriteText(ApplyHook("SET TERM ^ ;") + kTwo);
    for (auto& p : document_->Procedures.items) {
        if (!p->Generate) continue;
        p->UpperCaseNames = Flags & kUpperCase;
        ModuleParts parts = services_.SplitModuleSource(p->Source);
        parts.parameters = Trim(parts.parameters);
        parts.returns = Trim(parts.returns);
        parts.declarations = Trim(parts.declarations);
        parts.body = Trim(parts.body);
        std::string t = (pass == 1 ? "CREATE PROCEDURE " : "ALTER PROCEDURE ") + p->GetFormattedName() + parts.parameters;
        if (!parts.returns.empty()) t += std::string(kCRLF) + "RETURNS " + parts.returns;
        t += std::string(kCRLF) + "AS";
        if (pass == 1) {
            t += std::string(kCRLF) + "BEGIN" + kCRLF + (parts.returns.empty() ? "  EXIT;" : "  SUSPEND;") + kCRLF + "END";
        } else {
            if (!parts.declarations.empty()) t += kCRLF + parts.declarations;
            t += kCRLF + parts.body;
        }
        WriteText(ApplyHook(t + "^") + "\r\n\r\n\r\n");
        if (pass == 1) Describe("PROCEDURE", "PROCEDURES", "PROCEDURE_NAME", p->GetFormattedName(), p->Description);
    }
    WriteText(ApplyHook("SET TERM ; ^") + kTwo);
}

std::optional<std::vector<std::string>> TCaseScriptProducer::ReadRelations(const std::string& blockText) {
    return services_.RelationNames(blockText);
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
    int i = n - 1;
    while (i >= 0) {
        int c = i;
        const OrderEntry entry = list[static_cast<std::size_t>(i)];
        std::vector<std::string> texts;
        // A view whose SELECT cannot be read would be created before what it reads: say which.
        const auto unreadable = [&] {
            return ModelError("The SELECT of view " + entry.name +
                              " cannot be read, so the script cannot create it after the relations it uses");
        };
        if (entry.view && entry.view->Generate && !Trim(entry.view->Body).empty()) {
            std::string rest;
            const std::string s = RemoveSQLComments(entry.view->Body, true);
            if (!AfterAsSelect(s, rest)) throw unreadable();
            texts.push_back("EXECUTE UVABLOCK AS BEGIN SELECT " + DropCheckOption(DropFinalSemicolon(Trim(rest))) +
                            " INTO :MYVAL; END");
        } else if (entry.table) {
            for (auto& f : entry.table->Fields.items) {
                if (!f->Generate || Trim(f->ComputedBy).empty()) continue;
                std::string e = Trim(f->ComputedBy);
                if (e.size() >= 2 && e.front() == '(' && e.back() == ')') e = Trim(e.substr(1, e.size() - 2));
                if (StartsWithWord(e, "SELECT"))
                    texts.push_back("EXECUTE UVABLOCK AS BEGIN " + e + " INTO :MYVAL; END");
                else if (StartsWithWord(e, "CASE"))
                    texts.push_back("EXECUTE UVABLOCK AS BEGIN SELECT " + e + " FROM RDB$DATABASE INTO :MYVAL; END");
            }
        }
        for (const std::string& text : texts) {
            const auto relations = ReadRelations(text);
            if (!relations && entry.view) throw unreadable();
            for (const std::string& rel : relations.value_or(std::vector<std::string>())) {
                const int k = indexOf(rel);
                auto& count = moveCount[static_cast<std::size_t>(origin[static_cast<std::size_t>(c)])];
                if (k >= 0 && c < k && count < n) {
                    ++count;
                    const OrderEntry moved = list[static_cast<std::size_t>(c)];
                    const int o = origin[static_cast<std::size_t>(c)];
                    list.erase(list.begin() + c);
                    origin.erase(origin.begin() + c);
                    list.insert(list.begin() + k, moved);
                    origin.insert(origin.begin() + k, o);
                    c = k;
                }
            }
        }
        if (c == i) --i;
    }
}

void TCaseScriptProducer::TablesAndViews() {
    SectionHead("Tables and Views", false);
    Progress("Resolving dependencies of tables and views...");
    std::vector<OrderEntry> order;
    for (const auto& t : document_->GetTableList()) order.push_back({t.name, t.object, nullptr});
    for (const auto& v : document_->GetViewList()) order.push_back({v.name, nullptr, v.object});
    SortByDependencies(order);
    SortByDependencies(order);
    Progress("Processing tables and views...");
    for (const OrderEntry& e : order) {
        if (e.table) {
            e.table->OnStatement = [this](TCaseTable&, std::string& s) { s = ApplyHook(s); };
            struct Clear {
                TCaseTable& t;
                ~Clear() { t.OnStatement = nullptr; }
            } clear{*e.table};
            if (e.table->Generate) ProduceTable(*e.table);
        } else if (e.view && e.view->Generate) {
            std::string s = Trim(e.view->Body);
            if (s.empty() || s.back() != ';') s += ";";
            WriteText(ApplyHook(s) + kTwo);
            Describe("VIEW", "RELATIONS", "RELATION_NAME", e.view->GetFormattedName(), e.view->Description);
        }
    }
}

void TCaseScriptProducer::ProduceTable(TCaseTable& table) {
    std::string t;
    if (!table.PreScript.empty()) t = table.PreScript + kTwo;
    table.SetUpperCaseNames(Flags & kUpperCase);
    t += ApplyHook(table.GetCreateDDL()) + "\r\n\r\n\r\n";
    if (!table.PostScript.empty()) t += table.PostScript + kTwo;
    WriteText(t);
    Describe("TABLE", "RELATIONS", "RELATION_NAME", table.GetFormattedName(), table.Description);
    for (auto& f : table.Fields.items) DescribeField(f->GetFormattedName(), table.GetFormattedName(), f->Description);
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
        t.object->UpperCaseNames = Flags & kUpperCase;
        WriteText(ApplyHook(t.object->GetCreateDDL() + kCRLF + "^") + kTwo);
        Describe("TRIGGER", "TRIGGERS", "TRIGGER_NAME", t.object->GetFormattedName(), t.object->Description);
    }
    if (!Trim(autoIncTriggers_).empty()) {
        SectionHead("Triggers for autoincrement fields", false);
        WriteText(Trim(autoIncTriggers_) + kTwo);
    }
    WriteText(ApplyHook("SET TERM ; ^") + kTwo);
}

}  // namespace tarnwick::model
