// Any bytes given to the workbook reader (compound file or plain records) end in
// a model or a WorkbookError, never in a crash, a hang or a leak.
#include "corvane/workbook/ms_excel.h"
#include "corvane/workbook/workbook_error.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libgsf's warnings about broken compound files would only slow the run down.
    g_log_set_writer_func([](GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; },
                          nullptr, nullptr);
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvane::workbook::MSExcel book;
    book.loadNulls = size > 0 && (data[size - 1] & 1);
    try {
        book.loadFromMemory(data, size);
    } catch (const corvane::workbook::WorkbookError&) {
    }
    return 0;
}
