// schemadump -d DATABASE [-u USER] [-p PASSWORD] | -s FILE...
// Reads a schema from a database's system tables or from DDL script files
// and prints it as sorted lines (objects, attributes, dependencies); errors
// go to stderr and make the exit status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "fbapi/client.h"
#include "fbapi/engine_exit.h"
#include "fbapi/utf8_file_names.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: schemadump -d DATABASE [-u USER] [-p PASSWORD] [-v]\n"
                         "       schemadump -s FILE|MASK... [-v]\n");
    // Wrong arguments give 2, apart from the 1 of a failed read.
    return 2;
}

}  // namespace

// Parses the arguments, fills one TDBStructure through either the database reader or the script
// reader, and prints its dump.
int main(int argc, char** argv) {
    using namespace tarnwick::dbc;
    fbapi::endEngineAtExit(fbapi::clientApi().fb_shutdown);
    fbapi::useUtf8FileNames();  // database paths with Cyrillic letters whatever the locale
    std::string database, user, password;
    std::vector<std::string> scripts;
    bool verbose = false;
    char mode = 0;
    // Arguments are taken in order: a bare name counts as a script file only once -s has been
    // seen, so "a.sql -s" ends in the usage text. An option that needs a value but comes last
    // falls through to it as well. When both -d and -s are given, the later one sets the mode.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-d" && i + 1 < argc) { mode = 'd'; database = argv[++i]; }
        else if (a == "-s") mode = 's';
        else if (a == "-u" && i + 1 < argc) user = argv[++i];
        else if (a == "-p" && i + 1 < argc) password = argv[++i];
        else if (a == "-v") verbose = true;
        else if (mode == 's' && a[0] != '-') scripts.push_back(a);
        else return Usage();
    }
    if (mode == 0 || (mode == 's' && scripts.empty())) return Usage();
    // The environment only fills in what the command line left empty.
    if (user.empty() && std::getenv("ISC_USER")) user = std::getenv("ISC_USER");
    if (password.empty() && std::getenv("ISC_PASSWORD")) password = std::getenv("ISC_PASSWORD");

    TDBStructure structure;
    bool ok = false;
    auto log = [verbose](const std::string& s) {
        if (verbose) std::cerr << s << "\n";
    };
    auto error = [](const std::string& s) { std::cerr << "error: " << s << "\n"; };
    // Points into whichever reader ran, so both readers are declared outside the branches and
    // outlive the loop below.
    TMsgManager* messages = nullptr;
    TIBDBExtract dbReader;
    TIBScriptExtract scriptReader;
    if (mode == 'd') {
        fbapi::AttachParams params;
        params.database = database;
        // Without a user name, the default of AttachParams stays.
        if (!user.empty()) params.user = user;
        params.password = password;
        TDBCConnection conn(params);
        dbReader.DBCConnection = &conn;
        dbReader.DBStructure = &structure;
        dbReader.ShowFullLog = verbose;
        dbReader.OnLogNextLine = log;
        dbReader.OnErrorMessage = error;
        ok = dbReader.ExtractDatabase();
        messages = &dbReader.Messages;
    } else {
        // The files, the structure and the callbacks must be set before ExtractDatabase, which
        // does the reading.
        scriptReader.ScriptFiles = scripts;
        scriptReader.DBStructure = &structure;
        scriptReader.OnLogNextLine = log;
        scriptReader.OnErrorMessage = [](const std::string& s) { std::cerr << s << "\n"; };
        ok = scriptReader.ExtractDatabase();
        messages = &scriptReader.Messages;
    }
    for (const TMsgData& m : messages->Items())
        if (m.Kind == TMsgManager::kWarning && verbose) std::cerr << TMsgManager::Format(m) << "\n";
    // A failed read prints no lines, so a partial schema can't pass for a whole one on standard
    // output.
    if (ok)
        for (const std::string& line : DumpStructure(structure.Objs)) std::cout << line << "\n";
    std::cout.flush();
    return ok ? 0 : 1;
}
