#pragma once
// What every dataset export shares: file name, title, header and footer lines, captions and
// their renaming, the six default formats and per-field user formats, the events and the stop
// request, the exported-field rule and the checks at the start of a run. Value texts never
// depend on the process locale: "." is the decimal separator, dates read yyyy-mm-dd, times hh:nn:ss.
#include "tarnwick/export/row_source.h"
#include "tarnwick/engine/number_format.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::exporting {

// An empty date or time format stands for the general form: yyyy-mm-dd for a date, hh:nn:ss for
// a time, and for a date-time the date followed by the time unless the time is midnight.
struct Formats {
    std::string integerFormat = "0";
    std::string dateTimeFormat;
    std::string currencyFormat = "00.00";
    std::string floatFormat = "00.00";
    std::string dateFormat;
    std::string timeFormat;
};

class Export {
public:
    virtual ~Export() = default;

    std::string fileName;
    std::string title;
    std::vector<std::string> header;
    std::vector<std::string> footer;
    std::vector<std::string> captions;     // "key=caption"
    std::vector<std::string> userFormats;  // "field=format"
    Formats formats;
    bool omitCaptions = false;
    bool exportMemos = false;
    bool stopRequested = false;
    std::function<void()> onBeginExport, onEndExport, onStopExport;
    std::function<void(std::int64_t recNo)> onRecordExported;

    // Writes the file; true when it completes and also when it ends on a stop request.
    bool execute(RowSource* source);

    // Filled by each run: the caption of each exported field, in field order.
    const std::vector<std::string>& outputCaptions() const noexcept { return outputCaptions_; }

    // A field is exported when visible and no binary blob; a memo only with exportMemos.
    bool isExported(const ExportField& f) const;

protected:
    virtual void run(RowSource& source) = 0;

    // The exported fields' positions in the row, in field order.
    std::vector<int> exported_;
    std::vector<std::string> outputCaptions_;
    std::vector<ExportValue> row_;

    // After a written record: the event, then the stop test. True when the run must stop.
    bool recordDone(RowSource& source);

    // The end of a run: OnStopExport after a stop, else OnEndExport once the output is in place.
    void finishRun(class OutputFile& out, bool stopped);

    // The first user format whose key equals the name without regard to case; null when none.
    std::optional<std::string> userFormat(const std::string& name) const;
    // The value's text: NULL empty; numbers by the field's user format (looked up by `key`) or
    // the default formats; exact numbers and 64-bit integers exact; dates and times by masks.
    std::string valueText(const ExportField& f, const ExportValue& v, const std::string& key) const;
    // The same into out, what it held replaced: a writer keeps one buffer for every value.
    void valueText(const ExportField& f, const ExportValue& v, const std::string& key, std::string& out) const;
    // The pattern read once a run.
    const NumberMask& mask(const std::string& pattern) const;

private:
    mutable std::deque<NumberMask> masks_;  // a deque: the references mask() gave stay good
};

// The plain text of a value: no mask, exact numbers exact, a date-time in the general form.
std::string PlainText(const ExportField& f, const ExportValue& v);
void AppendPlainText(std::string& out, const ExportField& f, const ExportValue& v);
// An exact decimal as text: "-12.3400".
std::string ExactText(std::int64_t units, int scale);
void AppendExactText(std::string& out, std::int64_t units, int scale);
// The number a value holds (0 for a text that is no number).
double NumberOf(const ExportValue& v);
// Days since 1899-12-30, the fraction of the day being the time.
double SerialOf(const fbapi::Date& d, const fbapi::Time& t);
// A date-time by a mask; an empty mask gives the field kind's general form.
std::string DateTimeText(FieldKind kind, const std::string& mask, const fbapi::Date& d, const fbapi::Time& t);
void AppendDateTimeText(std::string& out, FieldKind kind, const std::string& mask, const fbapi::Date& d, const fbapi::Time& t);
// Characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view s);
// "&", "<", ">" and the double quote as entities; with `controls` also tab, line feed and carriage
// return as character references (attribute values that must keep them).
std::string EscapeMarkup(std::string_view s, bool controls);
// As EscapeMarkup, appended to out.
void AppendEscapedMarkup(std::string& out, std::string_view s, bool controls);
// "key=value" split and trimmed; false when the line has no "=".
bool SplitItem(const std::string& line, std::string& key, std::string& value);

}  // namespace tarnwick::exporting
