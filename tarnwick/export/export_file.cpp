/*
 * Picks the writer for a type name, sets it up from the option text and runs it over the rows.
 * Rows that need recoding are wrapped first, and everything after that reads the wrapper. XML goes
 * its own short way; the other types share the Export settings, filled in after the writer is
 * made. For an XLS or DBF file whose code page is still open, the export is tried with the first
 * candidate page while the rows are kept. If a text does not fit, the same writer runs again on
 * the kept rows with a page chosen from them.
 */
#include "tarnwick/export/export_file.h"
#include "tarnwick/export/recoded_rows.h"
#include "tarnwick/export/ascii_export.h"
#include "tarnwick/export/biff2_export.h"
#include "tarnwick/export/code_page.h"
#include "tarnwick/export/dbf_export.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/file_code_page.h"
#include "tarnwick/export/html_export.h"
#include "tarnwick/export/xml_datapacket.h"

#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"

#include <array>
#include <optional>
#include <memory>

namespace tarnwick::exporting {

namespace {

// The position in this array is the type number that ExportTypeName takes, so the order must stay
// and new names can only go at the end.
constexpr std::array<const char*, 8> kTypes{"XLS", "TXT", "CSV", "DIF", "SYLK", "HTML", "XML", "DBF"};

// A flag is an item equal to its name; "OmitCaptions=1" is no flag.
bool Flag(const TMyStringList& list, std::string_view name) {
    for (const std::string& item : list.Items())
        if (SameText(item, name)) return true;
    return false;
}

// Tells "DateFormat=" from a format that is not given at all: the first restores the default, the
// second leaves the writer's setting alone.
bool HasValue(const TMyStringList& list, std::string_view name) {
    const int i = list.IndexOfName(name);
    return i >= 0 && list[static_cast<std::size_t>(i)].find('=') != std::string::npos;
}

}  // namespace

// The range is tested before the cast, so -1 and 8 both give "XLS" rather than an index outside
// the array.
std::string ExportTypeName(std::int64_t number) {
    return number >= 0 && number < static_cast<std::int64_t>(kTypes.size()) ? kTypes[static_cast<std::size_t>(number)] : "XLS";
}

// The comparison is exact, so "xls" is not accepted; callers bring the name in upper case.
bool IsExportType(const std::string& type) {
    for (const char* t : kTypes)
        if (type == t) return true;
    return false;
}

void ExportDatasetToFile(RowSource& rows, const std::string& fileName, const std::string& type,
                         const std::string& options, const std::string& sourceCharset) {
    // The wrapper lives until the function returns, because source refers to it during the whole
    // export.
    std::optional<RecodedRows> recoded;
    if (RecodedRows::Needed(sourceCharset, rows.fields())) recoded.emplace(rows, sourceCharset);
    RowSource& source = recoded ? static_cast<RowSource&>(*recoded) : rows;
    TMyStringList list;
    list.SetOptionsText(options);
    // XmlDatapacket is not handled as an Export here: the six formats and the code page choice
    // below do not apply to it.
    if (type == "XML") {
        XmlDatapacket xml;
        xml.encoding = Trim(list.Value("Encoding"));
        // Unlike the flags of the other types, these three count both as "StringAsText=1" and as
        // the bare name.
        if (list.Value("StringAsText") == "1" || Flag(list, "StringAsText")) xml.options |= xmloStringFieldsAsText;
        if (list.Value("MemoAsText") == "1" || Flag(list, "MemoAsText")) xml.options |= xmloMemoFieldsAsText;
        if (list.Value("DateTimeAsText") == "1" || Flag(list, "DateTimeAsText")) xml.options |= xmloDateTimeFieldsAsText;
        xml.saveToFile(&source, fileName);
        return;
    }
    std::unique_ptr<Export> e;
    // The 8-bit code page of an XLS or DBF file, and how many rows may be read ahead to choose it.
    std::string* page = nullptr;
    // Both stay unset for types without an 8-bit page; a null page skips the read-ahead below.
    std::size_t readAhead = 0;
    bool dos = false;
    if (type == "TXT" || type == "CSV" || type == "DIF" || type == "SYLK") {
        auto a = std::make_unique<AsciiExport>();
        a->exportType = type == "TXT" ? AsciiType::Txt : type == "CSV" ? AsciiType::Csv : type == "DIF" ? AsciiType::Dif : AsciiType::Sylk;
        a->omitCaptions = Flag(list, "OmitCaptions");
        a->quoteStrings = Flag(list, "QuoteStrings");
        const std::string delimiter = list.Value("Delimiter");
        // Only the first byte is used, so "Delimiter=||" separates the columns with a single "|".
        if (!delimiter.empty()) a->csvComma = delimiter[0];
        a->txtOptions.autoCalc = false;
        e = std::move(a);
    } else if (type == "HTML") {
        auto h = std::make_unique<HtmlExport>();
        static constexpr std::array<const char*, 9> kSchemes{"BW", "Classic", "ColorFull", "Gray", "MSMoney",
                                                              "Murky", "Olive", "Plain", "Simple"};
        const std::string scheme = list.Value("ColorShema");
        // The index is cast to HtmlTemplate, so the names must stand in the order of that enum. An
        // unknown or differently cased name matches nothing and leaves the writer's own template.
        for (std::size_t i = 0; i < kSchemes.size(); ++i)
            if (scheme == kSchemes[i]) h->setTemplate(static_cast<HtmlTemplate>(i));
        const std::string font = list.Value("FontFace");
        if (!font.empty()) h->style.font = font;
        e = std::move(h);
    } else if (type == "XLS") {
        auto x = std::make_unique<Biff2Export>();
        x->omitCaptions = Flag(list, "OmitCaptions");
        x->codePage = OwnCodePage(sourceCharset, FileFormat::Spreadsheet, false);
        // The pointer stays good after the move into e, since moving a unique_ptr does not move
        // the object it owns.
        page = &x->codePage;
        readAhead = Biff2Export::kMaxRows + 1;  // one more than the sheet holds: refused all the same
        e = std::move(x);
    } else if (type == "DBF") {
        auto d = std::make_unique<DbfExport>();
        d->clearDecimals();
        // One entry is added for each field, hidden ones included, so entries match field
        // positions. A scale of -2 gives 2 places; a Float or Bcd of scale 0 gives 4, other kinds
        // 0.
        for (const ExportField& f : source.fields())
            d->addDecimals(f.scale != 0 ? std::abs(f.scale) : f.kind == FieldKind::Float || f.kind == FieldKind::Bcd ? 4 : 0);
        d->convertToDOS = Flag(list, "ConvertToDOS");
        d->codePage = OwnCodePage(sourceCharset, FileFormat::Dbf, d->convertToDOS);
        page = &d->codePage;
        // The largest size_t, so in effect no limit: when the page has to be found from the texts,
        // the rows are all kept.
        readAhead = static_cast<std::size_t>(-1);
        dos = d->convertToDOS;
        d->longStringsToMemo = Flag(list, "LongStringsToMemo");
        d->dateTimeAsDate = Flag(list, "DateTimeAsDate");
        e = std::move(d);
    } else {
        throw ExportError("Unknown export type: " + type);
    }
    // An empty format given restores the default of its kind.
    const Formats defaults;
    // An item that is absent changes nothing; one that is given but empty falls back to the
    // default.
    const auto format = [&](const char* name, std::string& target, const std::string& fallback) {
        if (!HasValue(list, name)) return;
        target = list.Value(name);
        if (target.empty()) target = fallback;
    };
    format("CurrencyFormat", e->formats.currencyFormat, defaults.currencyFormat);
    format("DateFormat", e->formats.dateFormat, defaults.dateFormat);
    format("DateTimeFormat", e->formats.dateTimeFormat, defaults.dateTimeFormat);
    format("TimeFormat", e->formats.timeFormat, defaults.timeFormat);
    format("FloatFormat", e->formats.floatFormat, defaults.floatFormat);
    format("IntegerFormat", e->formats.integerFormat, defaults.integerFormat);
    e->fileName = fileName;
    e->exportMemos = false;
    // Texts that come in no code page the file can name (a UTF8 connection) are read ahead: the
    // file's code page must be known before its first record.
    if (page && page->empty()) {
        // Memos count only for DBF. The marks go by field position, as the row's values do.
        const bool dbf = type == "DBF";
        std::vector<bool> texts;
        for (const ExportField& f : source.fields())
            texts.push_back(f.visible && (f.kind == FieldKind::String || (dbf && f.kind == FieldKind::Memo)));
        const FileFormat format = dbf ? FileFormat::Dbf : FileFormat::Spreadsheet;
        // Most files take the first page: their rows are written as they come, each text tried
        // against it, and only a text it lacks sends the export back to the rows kept so far.
        const std::string first = FirstCodePage(format, dos);
        // Field names are written in the same page as the texts. If the first page lacks a
        // character of one of them, a try with it would be wasted, so it is left out.
        bool namesFit = true;
        {
            CodePage cp(first);
            for (const ExportField& f : source.fields()) namesFit = namesFit && (!f.visible || cp.holds(f.displayName()));
        }
        // Declared outside the try block because the rows it kept are still needed after the
        // exception.
        std::optional<TryingRows> trying;
        if (namesFit) {
            trying.emplace(source, readAhead, first, texts);
            *page = first;
            // CodePageMissed comes out of the row source's next() and has to travel through
            // execute() to get here. It does not derive from std::exception, so a handler for that
            // type does not stop it.
            try {
                e->execute(&*trying);
                return;
            } catch (const CodePageMissed&) {
            }
        }
        // Rows the failed try consumed cannot be read from the source again, so they are moved
        // over, and reading goes on behind them up to the same limit.
        ReadAheadRows ahead = trying ? ReadAheadRows(std::move(*trying)) : ReadAheadRows(source, readAhead);
        *page = ahead.ChooseCodePage(format, dos, texts);
        e->execute(&ahead);
        return;
    }
    e->execute(&source);
}

}  // namespace tarnwick::exporting
