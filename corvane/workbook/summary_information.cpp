/*
 * Copies the properties of one property set into the fields of SummaryInformation. read() lets
 * libgsf parse the stream into a temporary metadata object, then looks up each property by name,
 * and the type of the target field selects the take() overload. A property that is absent or of
 * another type leaves its field as it was, so clear() has to run before the object is used for
 * another workbook. The two sets need one call each, with documentSummary telling which one the
 * stream holds.
 */
#include "corvane/workbook/summary_information.h"

#include "corvane/workbook/gsf_source.h"
#include "corvane/workbook/workbook_error.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-timestamp.h>

#include <ctime>

namespace corvane::workbook {

namespace {

// Releases the metadata object on every way out of read(), including the throw. Values it returns
// belong to that object and end with it, and a copy of Meta would release it twice.
struct Meta {
    GsfDocMetaData* p = gsf_doc_meta_data_new();
    ~Meta() { g_object_unref(p); }
    const GValue* value(const char* name) const {
        GsfDocProp* prop = gsf_doc_meta_data_lookup(p, name);
        return prop ? gsf_doc_prop_get_val(prop) : nullptr;
    }
};

void take(const Meta& m, const char* name, std::string& out) {
    const GValue* v = m.value(name);
    if (v && G_VALUE_HOLDS_STRING(v) && g_value_get_string(v)) out = g_value_get_string(v);
}

void take(const Meta& m, const char* name, std::int32_t& out) {
    const GValue* v = m.value(name);
    if (!v) return;
    // Signed and unsigned integers are both accepted.
    if (G_VALUE_HOLDS_INT(v)) out = g_value_get_int(v);
    else if (G_VALUE_HOLDS_UINT(v)) out = static_cast<std::int32_t>(g_value_get_uint(v));
}

// A file time as local wall time, in days since 1899-12-30.
void take(const Meta& m, const char* name, DateTime& out) {
    const GValue* v = m.value(name);
    if (!v || !VAL_IS_GSF_TIMESTAMP(v)) return;
    const auto* ts = static_cast<const GsfTimestamp*>(g_value_get_boxed(v));
    if (!ts) return;
    const time_t t = static_cast<time_t>(ts->timet);
    struct tm local{};
    if (!localtime_r(&t, &local)) return;
    // The offset is the one in force at that moment, daylight saving included. Two hours east of
    // UTC adds 7200 seconds.
    const double wall = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff);
    // Day 25569 is 1970-01-01, so a wall time of 43200 seconds becomes 25569.5, noon of that day.
    out.days = wall / 86400.0 + 25569.0;
}

}  // namespace

void SummaryInformation::read(GsfStream& stream, bool documentSummary) {
    Meta m;
    if (GError* err = gsf_doc_meta_data_read_from_msole(m.p, stream.get())) {
        // The text is copied before the error that owns it is freed.
        std::string text = err->message ? err->message : "the property set cannot be read";
        g_error_free(err);
        throw WorkbookError(text);
    }
    if (documentSummary) {
        take(m, GSF_META_NAME_CATEGORY, category);
        take(m, GSF_META_NAME_PRESENTATION_FORMAT, presentationTarget);
        take(m, GSF_META_NAME_BYTE_COUNT, byteCount);
        take(m, GSF_META_NAME_LINE_COUNT, lineCount);
        take(m, GSF_META_NAME_PARAGRAPH_COUNT, paragraphCount);
        take(m, GSF_META_NAME_SLIDE_COUNT, slideCount);
        take(m, GSF_META_NAME_NOTE_COUNT, noteCount);
        take(m, GSF_META_NAME_HIDDEN_SLIDE_COUNT, hiddenSlideCount);
        take(m, GSF_META_NAME_MM_CLIP_COUNT, mmClipCount);
        take(m, GSF_META_NAME_MANAGER, manager);
        take(m, GSF_META_NAME_COMPANY, company);
        take(m, GSF_META_NAME_MSOLE_UNKNOWN_17, charCount2);
        return;
    }
    take(m, GSF_META_NAME_TITLE, title);
    take(m, GSF_META_NAME_SUBJECT, subject);
    take(m, GSF_META_NAME_CREATOR, author);
    take(m, GSF_META_NAME_KEYWORDS, keywords);
    take(m, GSF_META_NAME_DESCRIPTION, comments);
    take(m, GSF_META_NAME_TEMPLATE, templateName);
    take(m, GSF_META_NAME_LAST_SAVED_BY, lastAuthor);
    take(m, GSF_META_NAME_REVISION_COUNT, revNumber);
    take(m, GSF_META_NAME_EDITING_DURATION, editTime);
    take(m, GSF_META_NAME_LAST_PRINTED, lastPrinted);
    take(m, GSF_META_NAME_DATE_CREATED, created);
    take(m, GSF_META_NAME_DATE_MODIFIED, lastSaved);
    take(m, GSF_META_NAME_PAGE_COUNT, pageCount);
    take(m, GSF_META_NAME_WORD_COUNT, wordCount);
    take(m, GSF_META_NAME_CHARACTER_COUNT, charCount);
    take(m, GSF_META_NAME_GENERATOR, appName);
}

}  // namespace corvane::workbook
