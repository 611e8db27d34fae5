#include "corvane/workbook/library_messages.h"

#include <glib.h>

namespace corvane::workbook {

namespace {

thread_local LibraryMessages* current = nullptr;

// A few hundred records at most: a damaged file must not grow the list without end.
constexpr std::size_t kMaxLines = 200;

void handler(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    if (!current || current->lines().size() >= kMaxLines) return;
    current->add(std::string(domain ? domain : "libgsf") + ": " + (message ? message : ""));
}

}  // namespace

LibraryMessages::LibraryMessages() : outer_(current) { current = this; }
LibraryMessages::~LibraryMessages() { current = outer_; }

void installLibraryLogHandlers() {
    // The domains libgsf logs under.
    for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:open_pkg", "libgsf:tar", "libgsf:zip"})
        g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          handler, nullptr);
}

}  // namespace corvane::workbook
