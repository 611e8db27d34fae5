// model_from_db DATABASE OUT.model: makes a model file of a database's catalog (domains, tables
// with fields, keys, indices, checks and triggers, views with their triggers, exceptions,
// generators, procedures), laid out in a grid near the document's aspect with one table link per
// foreign key. Whatever the model cannot hold is named on stderr. The database is read only.
#include "fbapi/database.h"
#include "fbapi/engine_exit.h"
#include "fbapi/transaction.h"
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/tools/database_model.h"

#include <cstdio>
#include <exception>

using namespace tarnwick::model;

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
        ReadDatabaseModel(tr, editor.Document(),
                          [](const std::string& w) { std::fprintf(stderr, "model_from_db: %s\n", w.c_str()); });
        tr.commit();
        editor.SaveToFile(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "model_from_db: %s\n", e.what());
        return 1;
    }
    return 0;
}
