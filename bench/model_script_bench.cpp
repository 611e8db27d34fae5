// model_script_bench [tables] [folder]: makes a model file of N tables (ten fields, a primary key,
// an index and a foreign key each; default 1,000) and the same tables as a pgModeler model, then
// times writing each one's DDL script from its command line: tarnwick-run running
// uvac_CreateModelScript (the model file is loaded and its script written) beside
// `pgmodeler-cli --export-to-file` (Debian package pgmodeler, installed by hand), best of three
// runs each, and prints the ratio.
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/table.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tarnwick::model;
namespace fs = std::filesystem;

namespace {

double TimeCommand(const std::string& command) {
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
    }
    return best;
}

std::string TableName(int i) { return "T" + std::to_string(i); }

void WriteModel(int n, const std::string& path) {
    TCaseEditor editor;
    TDocument& d = editor.Document();
    d.SetSize(200000, 200000);
    std::vector<TCaseTable*> tables;
    for (int i = 0; i < n; ++i) {
        const double x = (i % 40) * 250.0, y = (i / 40) * 300.0;
        auto t = TCaseTable::CreateNew(d.Objects.get(), &d, TableName(i), {x, y, x + 200, y + 250});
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

void WritePgModel(int n, const std::string& path) {
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<dbmodel pgmodeler-ver=\"0.9.4\" use-changelog=\"false\" last-position=\"0,0\" last-zoom=\"1\" "
           "max-obj-count=\"4\" default-schema=\"public\" default-owner=\"postgres\">\n"
           "<database name=\"bench\" is-template=\"false\" allow-conns=\"true\">\n</database>\n"
           "<schema name=\"public\" layers=\"0\" fill-color=\"#e1e1e1\" sql-disabled=\"true\">\n</schema>\n";
    for (int i = 0; i < n; ++i) {
        const std::string t = "t" + std::to_string(i);
        out << "<table name=\"" << t << "\" layers=\"0\" collapse-mode=\"2\" max-obj-count=\"11\" z-value=\"0\">\n"
            << "\t<schema name=\"public\"/>\n\t<position x=\"" << (i % 40) * 250 << "\" y=\"" << (i / 40) * 300 << "\"/>\n";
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

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "tarnwick-model-bench";
    fs::create_directories(folder);
    const std::string model = (folder / "bench.dbd").string(), pg = (folder / "bench.dbm").string();
    WriteModel(n, model);
    WritePgModel(n, pg);
    const std::string script = (folder / "run.sql").string();
    {
        std::ofstream s(script);
        s << "EXECUTE UVABLOCK AS BEGIN uvac_CreateModelScript('" << model << "', '" << (folder / "ours.sql").string()
          << "', 1); END;\n";
    }
    std::printf("%d tables, model file %ju bytes, pgModeler model %ju bytes\n", n,
                static_cast<std::uintmax_t>(fs::file_size(model)), static_cast<std::uintmax_t>(fs::file_size(pg)));
    const double ours = TimeCommand(std::string(TARNWICK_RUN) + " " + script + " > /dev/null 2>&1");
    std::printf("ours (tarnwick-run, uvac_CreateModelScript): %.3f s, script %ju bytes\n", ours,
                static_cast<std::uintmax_t>(fs::file_size(folder / "ours.sql")));
    if (std::system("command -v pgmodeler-cli > /dev/null") != 0) {
        std::printf("pgmodeler-cli is not installed (Debian package pgmodeler, installed by hand): no reference\n");
        return 0;
    }
    const double theirs = TimeCommand("QT_QPA_PLATFORM=offscreen pgmodeler-cli --export-to-file --input " + pg +
                                      " --output " + (folder / "pgmodeler.sql").string() + " > /dev/null 2>&1");
    std::printf("pgModeler (pgmodeler-cli --export-to-file): %.3f s\n", theirs);
    if (ours > 0 && theirs > 0) std::printf("ratio ours / pgModeler: %.2fx\n", ours / theirs);
    return 0;
}
