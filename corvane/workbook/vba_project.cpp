// The workbook's VBA project, read only when asked: the "PROJECT" text and each
// module's source, decompressed by libgsf's VBA reader.
#include "corvane/workbook/ms_excel.h"

#include <gsf/gsf-infile-msvba.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include <map>

namespace corvane::workbook {

void MSExcel::readVBA(const CompoundFile& file, const std::string& storage) {
    // A workbook without this storage returns here with vbaProject and vbaMacros untouched.
    GsfRef<GsfInfile> vba(file.openStorage(storage));
    if (!vba) return;
    if (GsfInput* project = gsf_infile_child_by_name(vba.get(), "PROJECT")) {
        GsfStream s{GsfRef<GsfInput>(project)};
        std::string text(static_cast<std::size_t>(s.size()), '\0');
        // The text is stored only when the read succeeds, and before the modules are tried, so it
        // survives a failure to open the reader below.
        if (s.read(text.data(), text.size())) vbaProject = std::move(text);
    }
    GError* err = nullptr;
    GsfRef<GsfInfile> reader(gsf_infile_msvba_new(vba.get(), &err));
    // The error is freed and not reported; a null reader alone decides whether to stop.
    if (err) g_error_free(err);
    if (!reader) return;
    GHashTable* modules = gsf_infile_msvba_get_modules(reinterpret_cast<GsfInfileMSVBA const*>(reader.get()));
    if (!modules) return;
    // Hash table order is unspecified, so copying into a map puts the modules in name order and
    // makes the output repeatable.
    std::map<std::string, std::string> sorted;
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, modules);
    while (g_hash_table_iter_next(&it, &key, &value))
        if (key && value) sorted[static_cast<const char*>(key)] = static_cast<const char*>(value);
    const std::string line = "'===================================\r\n";  // an apostrophe and 35 equals signs
    for (const auto& [name, source] : sorted) {
        if (source.empty()) continue;
        // Each module is appended under its own banner, so text already in vbaMacros stays in
        // front.
        vbaMacros += line + "'  Macro(s) from " + name + "\r\n" + line + source + "\r\n\r\n";
    }
}

}  // namespace corvane::workbook
