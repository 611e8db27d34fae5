#pragma once
// The benchmarks' generated database model: N tables (ten fields, a primary key, an index and a
// foreign key to the previous table each) in the grid model_from_db lays out (near square, the
// document grown to hold it), as our model file and as the
// same tables in a pgModeler model; the command prefix that runs pgmodeler-cli, and the timing of
// a command.
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/grid_layout.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using namespace tarnwick::model;

inline std::string TableName(int i) { return "T" + std::to_string(i); }

inline void WriteModel(int n, const std::string& path) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    const GridLayout grid(n, static_cast<double>(d.Width) / d.Height);
    const auto [width, height] = grid.DocumentSize(d.Width, d.Height);
    d.SetSize(width, height);
    d.TableOptions |= 0x30;  // key icons, as model_from_db writes
    std::vector<TCaseTable*> tables;
    for (int i = 0; i < n; ++i) {
        auto t = TCaseTable::CreateNew(d.Objects.get(), &d, TableName(i), grid.Box(i));
        t->Generate = true;
        for (int f = 0; f < 10; ++f) {
            TCField& fld = t->Fields.Add();
            fld.Name = f == 0 ? "ID" : "C" + std::to_string(f);
            fld.TypeCode = f % 3 == 0 ? 2 : 9;
            fld.Size = fld.TypeCode == 9 ? 40 : 0;
            fld.NotNull = f == 0;
        }
        TCKey& pk = t->Keys.Add();
        pk.Name = "PK_" + TableName(i);
        pk.Fields = {"ID"};
        TCIndex& ix = t->Indices.Add();
        ix.Name = "IX_" + TableName(i);
        ix.Fields = {"C1"};
        if (i > 0) {
            TCKey& fk = t->Keys.Add();
            fk.Name = "FK_" + TableName(i);
            fk.Kind = 1;
            fk.Fields = {"C3"};
            fk.RefTable = TableName(i - 1);
            fk.RefFields = {"ID"};
        }
        tables.push_back(t.get());
        d.Objects->AddLast(std::move(t));
    }
    for (int i = 1; i < n; ++i) {
        auto l = std::make_unique<TTableLink>(d.Objects.get(), &d, d.Objects.get());
        TLink& link = *l;
        d.Objects->AddLast(std::move(l));
        const TDocRect a = tables[i]->GetRect(), b = tables[i - 1]->GetRect();
        link.Place({{(a.left + a.right) / 2, (a.top + a.bottom) / 2}, {(b.left + b.right) / 2, (b.top + b.bottom) / 2}},
                   tables[i], tables[i - 1], false);
    }
    editor.SaveToFile(path);
}

inline void WritePgModel(int n, const std::string& path) {
    const GridLayout grid(n, 1);
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<dbmodel pgmodeler-ver=\"0.9.4\" use-changelog=\"false\" last-position=\"0,0\" last-zoom=\"1\" "
           "max-obj-count=\"4\" default-schema=\"public\" default-owner=\"postgres\">\n"
           "<database name=\"bench\" is-template=\"false\" allow-conns=\"true\">\n</database>\n"
           "<schema name=\"public\" layers=\"0\" fill-color=\"#e1e1e1\" sql-disabled=\"true\">\n</schema>\n";
    for (int i = 0; i < n; ++i) {
        const std::string t = "t" + std::to_string(i);
        out << "<table name=\"" << t << "\" layers=\"0\" collapse-mode=\"2\" max-obj-count=\"11\" z-value=\"0\">\n"
            << "\t<schema name=\"public\"/>\n\t<position x=\"" << grid.Box(i).left << "\" y=\"" << grid.Box(i).top << "\"/>\n";
        for (int f = 0; f < 10; ++f) {
            const std::string name = f == 0 ? "id" : "c" + std::to_string(f);
            out << "\t<column name=\"" << name << "\"" << (f == 0 ? " not-null=\"true\"" : "") << ">\n";
            if (f % 3 == 0) out << "\t\t<type name=\"integer\" length=\"0\"/>\n";
            else out << "\t\t<type name=\"varchar\" length=\"40\"/>\n";
            out << "\t</column>\n";
        }
        out << "\t<constraint name=\"pk_" << t << "\" type=\"pk-constr\" table=\"public." << t << "\">\n"
            << "\t\t<columns names=\"id\" ref-type=\"src-columns\"/>\n\t</constraint>\n</table>\n";
        out << "<index name=\"ix_" << t << "\" table=\"public." << t
            << "\" concurrent=\"false\" unique=\"false\" fast-update=\"false\" buffering=\"false\" "
               "index-type=\"btree\" factor=\"0\">\n\t\t<idxelement use-sorting=\"false\">\n"
               "\t\t\t<column name=\"c1\"/>\n\t\t</idxelement>\n</index>\n";
    }
    for (int i = 1; i < n; ++i) {
        const std::string t = "t" + std::to_string(i), r = "t" + std::to_string(i - 1);
        out << "<constraint name=\"fk_" << t << "\" type=\"fk-constr\" comparison-type=\"MATCH SIMPLE\" "
            << "upd-action=\"NO ACTION\" del-action=\"NO ACTION\" ref-table=\"public." << r << "\" table=\"public." << t
            << "\">\n\t<columns names=\"c3\" ref-type=\"src-columns\"/>\n\t<columns names=\"id\" ref-type=\"dst-columns\"/>\n"
               "</constraint>\n";
    }
    out << "</dbmodel>\n";
}

// The best of three runs of a shell command in seconds, -1 when it fails. A run of more than 30
// seconds is not repeated.
inline double BestOfThree(const std::string& command) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(command.c_str());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rc != 0) {
            std::fprintf(stderr, "failed (%d): %s\n", rc, command.c_str());
            return -1;
        }
        best = std::min(best, s);
        if (s > 30) break;
    }
    return best;
}

// "QT_QPA_PLATFORM=offscreen pgmodeler-cli" with its configuration made in `folder` (it refuses to
// run without one); empty when pgmodeler-cli is not installed (Debian package pgmodeler, by hand).
inline std::string PgModelerCommand(const std::filesystem::path& folder) {
    if (std::system("command -v pgmodeler-cli > /dev/null") != 0) return {};
    const std::string prefix = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (folder / "pgmodeler-config").string() + "' pgmodeler-cli";
    if (!std::filesystem::exists(folder / "pgmodeler-config") && std::system((prefix + " --create-configs > /dev/null 2>&1").c_str()) != 0)
        return {};
    return prefix;
}

}  // namespace bench
