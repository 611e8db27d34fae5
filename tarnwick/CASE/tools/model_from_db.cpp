// model_from_db [--keep-going] DATABASE OUT.model: makes a model file of a database's catalog
// (domains, tables with fields, keys, indices, checks and triggers, views with their triggers,
// exceptions, generators, procedures), laid out in a grid near the document's aspect with one table
// link per foreign key. Whatever the model cannot hold is named on stderr, and then no model is
// written and the exit code is 3, unless --keep-going asks for the model without it. The database
// is not changed.
#include "fbapi/database.h"
#include "fbapi/engine_exit.h"
#include "fbapi/transaction.h"
#include "fbapi/utf8_file_names.h"
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/tools/database_model.h"

#include <cstdio>
#include <cstring>
#include <exception>

using namespace tarnwick::model;

int main(int argc, char** argv) {
    bool keepGoing = false;
    if (argc == 4 && std::strcmp(argv[1], "--keep-going") == 0) {
        keepGoing = true;
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: model_from_db [--keep-going] DATABASE OUT.model\n");
        return 2;
    }
    fbapi::endEngineAtExit(fbapi::clientApi().fb_shutdown);
    fbapi::useUtf8FileNames();  // database paths with Cyrillic letters whatever the locale
    try {
        fbapi::AttachParams params;
        params.database = argv[1];
        fbapi::Database db = fbapi::Database::attach(params);
        // Writable, as isql-fb -x reads: a trigger on transaction start may write (an audit log),
        // which a read-only transaction refuses. What it wrote is rolled back.
        fbapi::Transaction tr(db, "write, concurrency, wait");
        TCaseEditor editor;
        int lost = 0;
        ReadDatabaseModel(tr, editor.Document(), [&lost](const std::string& w) {
            ++lost;
            std::fprintf(stderr, "model_from_db: %s\n", w.c_str());
        });
        tr.rollback();
        if (lost && !keepGoing) {
            std::fprintf(stderr, "model_from_db: the model would lose %d thing(s) named above; no model written "
                                 "(--keep-going writes it)\n", lost);
            return 3;
        }
        editor.SaveToFile(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "model_from_db: %s\n", e.what());
        return 1;
    }
    return 0;
}
