// modeltool: model files from the command line.
//   modeltool resave IN.model OUT.model      load and save again
//   modeltool export IN.model OUT.xml [FLAGS] the XML form (flags: 1 curves, 2 blanks, 4 tabs)
//   modeltool import IN.xml OUT.model         a model from its XML form
// Errors go to stderr and make the exit status 1; reader warnings go to stderr too.
#include "tarnwick/CASE/case_editor.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

using namespace tarnwick::model;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: modeltool resave|export|import IN OUT [FLAGS]\n");
        return 2;
    }
    const std::string verb = argv[1];
    try {
        TCaseEditor editor;
        editor.OnWarning = [](const std::string& w) { std::fprintf(stderr, "warning: %s\n", w.c_str()); };
        if (verb == "resave") {
            editor.LoadModelFile(argv[2]);
            editor.SaveToFile(argv[3]);
        } else if (verb == "export") {
            editor.LoadModelFile(argv[2]);
            const int flags = argc > 4 ? std::atoi(argv[4]) : 2;
            std::ofstream out(argv[3], std::ios::binary);
            out << editor.Document().ExportXML(flags);
            if (!out) throw ModelError(std::string("Cannot write ") + argv[3]);
        } else if (verb == "import") {
            pugi::xml_document xml;
            const pugi::xml_parse_result parsed = xml.load_file(argv[2], (pugi::parse_default | pugi::parse_cdata) & ~pugi::parse_eol);
            if (!parsed) throw ModelError(std::string("Not an XML file: ") + parsed.description());
            editor.RecreateDocument();
            editor.Document().LoadFromXML(xml.document_element());
            editor.SaveToFile(argv[3]);
        } else {
            std::fprintf(stderr, "modeltool: unknown verb %s\n", verb.c_str());
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "modeltool: %s\n", e.what());
        return 1;
    }
    return 0;
}
