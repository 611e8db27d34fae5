// model_from_db DATABASE OUT.model: makes a model file of a database's catalog (domains, tables
// with fields, keys, indices, checks and triggers, views with their triggers, exceptions,
// generators, procedures), laid out in a grid with one table link per foreign key. Used once to
// make the test fixtures; the database is read only.
#include "fbapi/database.h"
#include "fbapi/engine_exit.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/table.h"
#include "tarnwick/engine/text_routines.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>

using namespace tarnwick;
using namespace tarnwick::model;

namespace {

struct Rows {
    fbapi::Statement st;
    Rows(const fbapi::Transaction& tr, const std::string& sql) : st(tr, sql, false) { st.execute(tr); }
    bool next() { return st.fetch(); }
    std::string text(int c) { return st.isNull(c) ? std::string() : Trim(st.getText(c)); }
    std::string raw(int c) { return st.isNull(c) ? std::string() : st.getText(c); }
    long long num(int c) { return st.isNull(c) ? 0 : st.getInt64(c); }
    bool null(int c) { return st.isNull(c); }
};

// "DEFAULT x" -> "x"; "CHECK (x)" -> "x"; "(x)" -> "x"
std::string After(const std::string& src, const char* word) {
    std::string s = Trim(src);
    const std::size_t n = std::strlen(word);
    if (s.size() >= n && SameText(s.substr(0, n), word)) s = Trim(s.substr(n));
    return s;
}

std::string Unparen(std::string s) {
    s = Trim(s);
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = Trim(s.substr(1, s.size() - 2));
    return s;
}

struct TypeInfo {
    int code = 0, size = 0, subType = 0, precision = 0, scale = 0, charsetId = -1;
};

TypeInfo MapType(long long type, long long subType, long long length, long long charLength, long long precision,
                 long long scale, long long segment) {
    TypeInfo t;
    t.scale = static_cast<int>(scale);
    t.precision = static_cast<int>(precision);
    const bool exact = scale < 0 || subType == 1 || subType == 2;
    switch (type) {
    case 7: t.code = exact ? (subType == 2 ? 12 : 11) : 1; t.size = 2; break;
    case 8: t.code = exact ? (subType == 2 ? 12 : 11) : 2; t.size = 4; break;
    case 16: t.code = exact ? (subType == 2 ? 12 : 11) : 14; t.size = 8; break;
    case 10: t.code = 3; break;
    case 27: t.code = scale < 0 ? 11 : 7; t.size = 8; break;
    case 12: t.code = 4; break;
    case 13: t.code = 5; break;
    case 35: t.code = 8; break;
    case 14: t.code = 6; t.size = static_cast<int>(charLength ? charLength : length); break;
    case 37: t.code = 9; t.size = static_cast<int>(charLength ? charLength : length); break;
    case 261: t.code = 10; t.subType = static_cast<int>(subType); t.size = static_cast<int>(segment); break;
    case 23: t.code = 15; break;
    default: t.code = 0;
    }
    if (t.code != 11 && t.code != 12) t.precision = 0;
    return t;
}

template <class T>
void Apply(T& o, const TypeInfo& t) {
    o.TypeCode = t.code;
    o.Size = t.size;
    o.SubType = t.subType;
    o.Precision = t.precision;
    o.Scale = t.scale;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: model_from_db DATABASE OUT.model\n");
        return 2;
    }
    fbapi::endEngineAtExit(fbapi::clientApi().fb_shutdown);
    try {
        fbapi::AttachParams params;
        params.database = argv[1];
        fbapi::Database db = fbapi::Database::attach(params);
        fbapi::Transaction tr(db, "read");
        TCaseEditor editor;
        TDocument& doc = editor.Document();

        std::map<long long, std::string> charsets, collations;
        {
            Rows r(tr, "SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME FROM RDB$CHARACTER_SETS");
            while (r.next()) charsets[r.num(0)] = r.text(1);
        }
        long long dbCharset = 0;
        {
            Rows r(tr, "SELECT C.RDB$CHARACTER_SET_ID FROM RDB$DATABASE D JOIN RDB$CHARACTER_SETS C "
                       "ON C.RDB$CHARACTER_SET_NAME = D.RDB$CHARACTER_SET_NAME");
            if (r.next()) dbCharset = r.num(0);
        }
        const std::string fieldCols =
            "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, "
            "F.RDB$FIELD_SCALE, F.RDB$SEGMENT_LENGTH, F.RDB$CHARACTER_SET_ID, F.RDB$DEFAULT_SOURCE, "
            "F.RDB$VALIDATION_SOURCE, F.RDB$NULL_FLAG, F.RDB$COMPUTED_SOURCE, F.RDB$DESCRIPTION";
        auto typeOf = [&](Rows& r, int c) {
            TypeInfo t = MapType(r.num(c), r.num(c + 1), r.num(c + 2), r.num(c + 3), r.num(c + 4), r.num(c + 5), r.num(c + 6));
            return t;
        };
        auto charsetOf = [&](Rows& r, int c, int typeCode) -> std::string {
            if (r.null(c) || (typeCode != 6 && typeCode != 9)) return {};
            const long long id = r.num(c);
            return id == dbCharset ? std::string() : charsets[id];
        };

        // domains
        {
            Rows r(tr, "SELECT F.RDB$FIELD_NAME, " + fieldCols +
                           " FROM RDB$FIELDS F WHERE F.RDB$FIELD_NAME NOT STARTING 'RDB$' AND "
                           "COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
            while (r.next()) {
                TCDomain& d = doc.Domains.Add();
                d.Name = r.text(0);
                const TypeInfo t = typeOf(r, 1);
                Apply(d, t);
                d.CharacterSet = charsetOf(r, 8, t.code);
                d.DefaultValue = After(r.raw(9), "DEFAULT");
                d.Check = Unparen(After(r.raw(10), "CHECK"));
                d.NotNull = r.num(11) != 0;
                d.Description = r.raw(13);
            }
        }
        // tables and views in a grid
        struct Rel {
            std::string name;
            bool view;
            std::string source, description;
        };
        std::vector<Rel> rels;
        {
            Rows r(tr, "SELECT RDB$RELATION_NAME, RDB$VIEW_BLR IS NOT NULL, RDB$VIEW_SOURCE, RDB$DESCRIPTION FROM RDB$RELATIONS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
            while (r.next()) rels.push_back({r.text(0), r.num(1) != 0, r.raw(2), r.raw(3)});
        }
        std::map<std::string, TLinkableObject*> byName;
        std::map<std::string, TCaseTable*> tables;
        int slot = 0;
        for (const Rel& rel : rels) {
            const TDocRect rect{40.0 + (slot % 5) * 260, 40.0 + (slot / 5) * 320, 40.0 + (slot % 5) * 260 + 220,
                                40.0 + (slot / 5) * 320 + 280};
            ++slot;
            std::vector<std::string> columns;
            if (rel.view) {
                Rows c(tr, "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + rel.name +
                               "' ORDER BY RDB$FIELD_POSITION");
                while (c.next()) columns.push_back(c.text(0));
                std::string body = "CREATE VIEW " + FormatModelIdentifier(rel.name, false) + " (";
                for (std::size_t i = 0; i < columns.size(); ++i) body += (i ? ", " : "") + columns[i];
                body += ")\r\nAS\r\n" + Trim(rel.source);
                auto v = TCaseView::CreateNew(doc.Objects.get(), &doc, rel.name, body, rect);
                v->Generate = true;
                v->Description = rel.description;
                byName[rel.name] = v.get();
                doc.Objects->AddLast(std::move(v));
                continue;
            }
            auto t = TCaseTable::CreateNew(doc.Objects.get(), &doc, rel.name, rect);
            t->Generate = true;
            t->Description = rel.description;
            Rows f(tr, "SELECT RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE, "
                       "RF.RDB$DESCRIPTION, RF.RDB$COLLATION_ID, " +
                           fieldCols +
                           " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                           "WHERE RF.RDB$RELATION_NAME = '" +
                           rel.name + "' ORDER BY RF.RDB$FIELD_POSITION");
            while (f.next()) {
                TCField& fld = t->Fields.Add();
                fld.Name = f.text(0);
                const std::string source = f.text(1);
                fld.Description = f.raw(4);
                const TypeInfo ti = typeOf(f, 6);
                Apply(fld, ti);
                if (!f.null(17)) {
                    fld.ComputedBy = Unparen(f.raw(17));
                } else if (source.rfind("RDB$", 0) == 0) {
                    fld.CharacterSet = charsetOf(f, 13, ti.code);
                    fld.Check = Unparen(After(f.raw(15), "CHECK"));
                } else {
                    fld.Domain = source;
                }
                fld.NotNull = f.num(2) != 0;
                fld.DefaultValue = After(f.raw(3), "DEFAULT");
            }
            byName[rel.name] = t.get();
            tables[rel.name] = t.get();
            doc.Objects->AddLast(std::move(t));
        }
        // keys
        {
            Rows r(tr, "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_TYPE, RC.RDB$INDEX_NAME, "
                       "REF.RDB$UPDATE_RULE, REF.RDB$DELETE_RULE, RC2.RDB$RELATION_NAME, RC2.RDB$INDEX_NAME "
                       "FROM RDB$RELATION_CONSTRAINTS RC "
                       "LEFT JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                       "LEFT JOIN RDB$RELATION_CONSTRAINTS RC2 ON RC2.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ "
                       "WHERE RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY', 'UNIQUE') ORDER BY 2, 1");
            auto segments = [&](const std::string& index) {
                std::vector<std::string> out;
                Rows s(tr, "SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = '" + index +
                               "' ORDER BY RDB$FIELD_POSITION");
                while (s.next()) out.push_back(s.text(0));
                return out;
            };
            auto rule = [](const std::string& x) -> std::uint8_t {
                return x == "CASCADE" ? 1 : x == "SET NULL" ? 2 : x == "SET DEFAULT" ? 3 : 0;
            };
            while (r.next()) {
                auto it = tables.find(r.text(1));
                if (it == tables.end()) continue;
                TCKey& k = it->second->Keys.Add();
                k.Name = r.text(0);
                const std::string type = r.text(2);
                k.Kind = type == "PRIMARY KEY" ? 0 : type == "FOREIGN KEY" ? 1 : 2;
                k.Fields = segments(r.text(3));
                if (k.Kind == 1) {
                    k.OnUpdate = rule(r.text(4));
                    k.OnDelete = rule(r.text(5));
                    k.RefTable = r.text(6);
                    k.RefFields = segments(r.text(7));
                }
            }
            // indices of their own
            Rows i(tr, "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE, "
                       "I.RDB$EXPRESSION_SOURCE, I.RDB$DESCRIPTION FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 "
                       "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                       "ORDER BY 2, 1");
            while (i.next()) {
                auto it = tables.find(i.text(1));
                if (it == tables.end()) continue;
                TCIndex& x = it->second->Indices.Add();
                x.Name = i.text(0);
                x.Unique = i.num(2) != 0;
                x.Descending = i.num(3) != 0;
                x.Expression = Trim(i.raw(4));
                x.Description = i.raw(5);
                if (x.Expression.empty()) x.Fields = segments(x.Name);
            }
        }
        // check constraints: the source of one of their triggers; generated names are left to the server
        {
            Rows r(tr, "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$RELATION_NAME, "
                       "(SELECT FIRST 1 T.RDB$TRIGGER_SOURCE FROM RDB$CHECK_CONSTRAINTS CC JOIN RDB$TRIGGERS T "
                       "ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME WHERE CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME) "
                       "FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$CONSTRAINT_TYPE = 'CHECK' ORDER BY 2, 1");
            while (r.next()) {
                auto it = tables.find(r.text(1));
                if (it == tables.end()) continue;
                TCCheck& c = it->second->Checks.Add();
                const std::string name = r.text(0);
                c.Name = name.rfind("INTEG_", 0) == 0 ? std::string() : name;
                c.Expression = Unparen(After(r.raw(2), "CHECK"));
            }
        }
        // triggers
        {
            Rows r(tr, "SELECT T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_SEQUENCE, "
                       "T.RDB$TRIGGER_INACTIVE, T.RDB$TRIGGER_SOURCE, T.RDB$DESCRIPTION FROM RDB$TRIGGERS T "
                       "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND T.RDB$RELATION_NAME IS NOT NULL AND NOT EXISTS "
                       "(SELECT 1 FROM RDB$CHECK_CONSTRAINTS C WHERE C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME) ORDER BY 1");
            while (r.next()) {
                TLinkableObject* owner = byName[r.text(1)];
                TCTriggers* list = nullptr;
                if (auto* t = dynamic_cast<TCaseTable*>(owner)) list = &t->Triggers;
                else if (auto* v = dynamic_cast<TCaseView*>(owner)) list = &v->Triggers;
                if (!list) continue;
                TCTrigger& t = list->Add();
                t.Name = r.text(0);
                t.TableName = r.text(1);
                t.TypeCode = static_cast<std::int32_t>(r.num(2) - 1);
                t.Position = static_cast<std::int32_t>(r.num(3));
                t.Active = r.num(4) == 0;
                t.Body = Trim(r.raw(5));
                t.Description = r.raw(6);
            }
        }
        // exceptions, generators
        {
            Rows r(tr, "SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE, RDB$DESCRIPTION FROM RDB$EXCEPTIONS ORDER BY 1");
            while (r.next()) {
                TCException& e = doc.Exceptions.Add();
                e.Name = r.text(0);
                e.Message = r.raw(1);
                e.Description = r.raw(2);
            }
            Rows g(tr, "SELECT RDB$GENERATOR_NAME, RDB$DESCRIPTION FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                       "ORDER BY 1");
            std::vector<std::pair<std::string, std::string>> names;
            while (g.next()) names.emplace_back(g.text(0), g.raw(1));
            for (auto& [name, description] : names) {
                TCGenerator& x = doc.Generators.Add();
                x.Name = name;
                x.Description = description;
                Rows v(tr, "SELECT GEN_ID(" + FormatModelIdentifier(name, false) + ", 0) FROM RDB$DATABASE");
                if (v.next()) x.Value = v.num(0);
            }
        }
        // procedures: header from the parameters, then the stored source
        {
            Rows r(tr, "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE, RDB$DESCRIPTION FROM RDB$PROCEDURES "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
            // A model field has no dimensions: a procedure that indexes an array column cannot be
            // compiled against the model's tables, so it is kept but not generated.
            std::vector<std::string> arrays;
            {
                Rows a(tr, "SELECT RF.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                           "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE F.RDB$DIMENSIONS > 0");
                while (a.next()) arrays.push_back(UpperCase(a.text(0)));
            }
            std::vector<std::array<std::string, 3>> procs;
            while (r.next()) procs.push_back({r.text(0), r.raw(1), r.raw(2)});
            for (auto& [name, source, description] : procs) {
                std::string ins, outs;
                Rows p(tr, "SELECT P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, " + fieldCols +
                               ", P.RDB$FIELD_SOURCE FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON "
                               "F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE WHERE P.RDB$PROCEDURE_NAME = '" +
                               name + "' ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER");
                while (p.next()) {
                    const TypeInfo t = typeOf(p, 2);
                    const std::string src = p.text(15);
                    std::string decl = p.text(0) + " " +
                                       (src.rfind("RDB$", 0) == 0 ? FieldTypeText(t.code, t.size, t.subType, t.precision, t.scale)
                                                                  : src);
                    std::string& list = p.num(1) == 0 ? ins : outs;
                    list += (list.empty() ? "" : ",\r\n    ") + decl;
                }
                TCProcedure& proc = doc.Procedures.Add();
                proc.Name = name;
                proc.Description = description;
                const std::string upper = UpperCase(source);
                for (const std::string& a : arrays)
                    for (std::size_t at = upper.find(a); at != std::string::npos; at = upper.find(a, at + 1)) {
                        std::size_t p2 = at + a.size();
                        while (p2 < upper.size() && upper[p2] == ' ') ++p2;
                        if (p2 < upper.size() && upper[p2] == '[') {
                            proc.Generate = false;
                            std::fprintf(stderr, "model_from_db: %s indexes the array column %s; it is not generated\n",
                                         name.c_str(), a.c_str());
                        }
                    }
                proc.Source = "CREATE PROCEDURE " + name + (ins.empty() ? "" : " (\r\n    " + ins + ")") +
                              (outs.empty() ? "" : "\r\nRETURNS (\r\n    " + outs + ")") + "\r\nAS\r\n" + Trim(source);
            }
        }
        // and so is a procedure that calls one that is not generated
        for (bool again = true; again;) {
            again = false;
            for (auto& p : doc.Procedures.items) {
                if (!p->Generate) continue;
                const std::string upper = UpperCase(p->Source);
                for (auto& q : doc.Procedures.items)
                    if (!q->Generate && upper.find(UpperCase(q->Name)) != std::string::npos) {
                        p->Generate = false;
                        again = true;
                        std::fprintf(stderr, "model_from_db: %s calls %s; it is not generated\n", p->Name.c_str(),
                                     q->Name.c_str());
                        break;
                    }
            }
        }
        // one table link per foreign key
        for (auto& [name, table] : tables)
            for (auto& k : table->Keys.items) {
                if (k->Kind != 1) continue;
                auto dest = tables.find(k->RefTable);
                if (dest == tables.end()) continue;
                auto link = std::make_unique<TTableLink>(doc.Objects.get(), &doc, doc.Objects.get());
                TLink& l = *link;
                doc.Objects->AddLast(std::move(link));
                const TDocRect a = table->GetRect(), b = dest->second->GetRect();
                l.Place({{(a.left + a.right) / 2, (a.top + a.bottom) / 2}, {(b.left + b.right) / 2, (b.top + b.bottom) / 2}},
                        table, dest->second, false);
                l.LinkFieldName = k->Name;
            }
        tr.commit();
        editor.SaveToFile(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "model_from_db: %s\n", e.what());
        return 1;
    }
    return 0;
}
