/*
 * Writes a compound file into a memory output through libgsf and returns a copy of its bytes. Each
 * stream is a child that is closed before the next one starts, and a title adds one more child
 * with the property set.
 */
#include "biff_builder.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

namespace corvane::workbook::testing {

Bytes compoundFile(const std::vector<std::pair<std::string, Bytes>>& streams, const std::string& title) {
    gsf_init();
    GsfOutput* mem = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(mem);
    for (const auto& [name, data] : streams) {
        GsfOutput* s = gsf_outfile_new_child(ole, name.c_str(), FALSE);
        gsf_output_write(s, data.size(), data.data());
        gsf_output_close(s);
        g_object_unref(s);
    }
    if (!title.empty()) {
        GsfDocMetaData* meta = gsf_doc_meta_data_new();
        // The metadata takes ownership of both the name and the value, so both are allocated with
        // glib and not freed here.
        gsf_doc_meta_data_insert(meta, g_strdup(GSF_META_NAME_TITLE), [&] {
            auto* v = g_new0(GValue, 1);
            g_value_init(v, G_TYPE_STRING);
            g_value_set_string(v, title.c_str());
            return v;
        }());
        GsfOutput* s = gsf_outfile_new_child(ole, "\005SummaryInformation", FALSE);
        gsf_doc_meta_data_write_to_msole(meta, s, FALSE);
        gsf_output_close(s);
        g_object_unref(s);
        g_object_unref(meta);
    }
    // Closing the container completes the file, so the bytes may be fetched only afterwards.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const auto* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
    // Copied while mem still owns the buffer.
    Bytes out(bytes, bytes + gsf_output_size(mem));
    g_object_unref(mem);
    return out;
}

}  // namespace corvane::workbook::testing
