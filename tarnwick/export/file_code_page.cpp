/*
 * Decides which 8-bit code page a spreadsheet or dBASE file gets and supplies the row sources that
 * make the decision possible. One table in order of preference drives the lookups by name, the
 * candidates and the final choice. TryingRows keeps rows while testing them against a single page;
 * when a text fails, ReadAheadRows takes those rows over, and ChooseCodePage must run on it before
 * the first next(), because it sees only rows not yet given out. UpperLetters stands apart and
 * serves field names.
 */
#include "tarnwick/export/file_code_page.h"
#include "tarnwick/export/code_page.h"
#include "tarnwick/export/export_error.h"

#include "tarnwick/engine/text_routines.h"

#include <memory>

namespace tarnwick::exporting {

namespace {

// A dbf of 0 keeps a page out of every dBASE file, so CP1257 can serve a spreadsheet only. The dos
// mark separates the two families of candidates.
struct Page {
    const char* name;
    unsigned number;     // the spreadsheet's CODEPAGE value
    std::uint8_t dbf;    // the dBASE language byte; 0: none
    bool dos;
};

// In the order of choice: CP1251 first (the program's own), then by how widely each is used.
constexpr Page kPages[] = {
    {"CP1251", 1251, 0xC9, false}, {"CP1252", 1252, 0x03, false}, {"CP1250", 1250, 0xC8, false},
    {"CP1253", 1253, 0xCB, false}, {"CP1254", 1254, 0xCA, false}, {"CP1257", 1257, 0, false},
    {"CP1255", 1255, 0x7D, false}, {"CP1256", 1256, 0x7E, false}, {"CP874", 874, 0x7C, false},
    {"CP1258", 1258, 0, false},    {"CP866", 866, 0x65, true},    {"CP850", 850, 0x02, true},
    {"CP852", 852, 0x64, true},    {"CP737", 737, 0x6A, true},    {"CP857", 857, 0x6B, true},
    {"CP437", 437, 0x01, true},    {"CP865", 865, 0x66, true},    {"CP861", 861, 0x67, true},
    {"CP860", 860, 0x24, true},    {"CP775", 775, 0, true},       {"CP855", 855, 0, true},
    {"CP862", 862, 0, true},       {"CP863", 863, 0, true},       {"CP864", 864, 0, true},
    {"CP869", 869, 0, true},
};

// Ignores case. The result points into the constant table, so it stays valid; null means the name
// is unknown.
const Page* Find(const std::string& name) {
    for (const Page& p : kPages)
        if (SameText(name, p.name)) return &p;
    return nullptr;
}

// The rule for candidates tried against the texts. It is narrower than OwnCodePage, which lets a
// spreadsheet keep a DOS page the connection already uses.
bool Usable(const Page& p, FileFormat format, bool dos) {
    if (format == FileFormat::Spreadsheet) return !p.dos;
    return p.dbf != 0 && p.dos == dos;
}

}  // namespace

// Builds the table name from the digits: "WIN1252" becomes "CP1252". A name the table lacks gives
// an empty result, which makes the caller choose a page from the texts.
std::string OwnCodePage(const std::string& firebirdCharset, FileFormat format, bool dos) {
    const std::string set = UpperCase(Trim(firebirdCharset));
    std::string name;
    if (set.rfind("WIN", 0) == 0) name = "CP" + set.substr(3);
    else if (set.rfind("DOS", 0) == 0) name = "CP" + set.substr(3);
    else return {};
    const Page* p = Find(name);
    if (!p) return {};
    // A spreadsheet names a DOS page too; dBASE only the pages it has a byte for.
    if (format == FileFormat::Spreadsheet ? p->dos && dos : !Usable(*p, format, dos)) return {};
    return p->name;
}

unsigned SpreadsheetCodePageNumber(const std::string& name) {
    const Page* p = Find(name);
    return p ? p->number : 0;
}

std::uint8_t DbfLanguageByte(const std::string& name) {
    const Page* p = Find(name);
    return p ? p->dbf : 0;
}

// Works on code points, not bytes. "é" is C3 A9, read as 0xE9, lowered by 0x20 to 0xC9 and written
// as C3 89. Sequences of three or four bytes pass unchanged.
std::string UpperLetters(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length. A stray continuation byte, or a sequence cut off by the
        // end of the text, counts as one byte and is copied.
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + n > utf8.size()) n = 1;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) n = 1;  // not UTF-8: kept as it is
        // The mask drops the length marks of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // A lone byte from 0x80 up is excluded, or a raw 0xE9 would be taken for the letter "é".
        if ((n == 1 && c < 0x80) || n == 2) {
            const std::uint32_t before = cp;
            // Skipped are the division sign 0xF7 and the final sigma 0x3C2, which have no capital
            // 0x20 below. From 0x100 to 0x17F capitals and small letters alternate: the small one
            // is odd in some stretches (0x101 to 0x100) and even in others (0x17A to 0x179).
            if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) || (cp >= 0x3B1 && cp <= 0x3CB && cp != 0x3C2) ||
                (cp >= 0x430 && cp <= 0x44F))
                cp -= 0x20;
            else if (cp >= 0x450 && cp <= 0x45F) cp -= 0x50;
            else if (cp >= 0x100 && cp <= 0x17F && cp != 0x130 && cp != 0x131 && cp != 0x138 && cp != 0x149 && cp != 0x17F &&
                     ((cp < 0x139 || (cp >= 0x14A && cp < 0x179)) ? cp % 2 == 1 : cp % 2 == 0))
                cp -= 1;
            if (cp != before) {
                // Changed letters stay in their length class: ASCII remains one byte, the others
                // stay below 0x800 and fit in two.
                if (cp < 0x80) out += static_cast<char>(cp);
                else {
                    out += static_cast<char>(0xC0 | (cp >> 6));
                    out += static_cast<char>(0x80 | (cp & 0x3F));
                }
                i += n;
                continue;
            }
        }
        out.append(utf8, i, n);
        i += n;
    }
    return out;
}

std::string FirstCodePage(FileFormat format, bool dos) {
    for (const Page& p : kPages)
        if (Usable(p, format, dos)) return p.name;
    return kPages[0].name;
}

TryingRows::TryingRows(RowSource& inner, std::size_t limit, const std::string& page, std::vector<bool> texts)
    : inner_(inner), limit_(limit), page_(std::make_unique<CodePage>(page)), texts_(std::move(texts)) {}

// Defined here, where CodePage is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
TryingRows::~TryingRows() = default;

bool TryingRows::next(std::vector<ExportValue>& row) {
    if (!inner_.next(row)) return false;
    // At the limit the row still goes to the writer, but is neither kept nor tested.
    if (held_.rows() >= limit_) return true;
    held_.append(row);
    recNos_.push_back(inner_.recNo());
    // The test comes after the row is held, so the row that fails is among those handed to
    // ReadAheadRows.
    for (std::size_t f = 0; f < row.size() && f < texts_.size(); ++f)
        if (texts_[f] && row[f].kind == ExportValue::Kind::Text && !page_->holds(row[f].text)) throw CodePageMissed{};
    return true;
}

ReadAheadRows::ReadAheadRows(RowSource& inner, std::size_t limit) : inner_(inner) { readAhead(limit); }

ReadAheadRows::ReadAheadRows(TryingRows&& tried)
    : inner_(tried.inner_), held_(std::move(tried.held_)), recNos_(std::move(tried.recNos_)) {
    readAhead(tried.limit_);
}

void ReadAheadRows::readAhead(std::size_t limit) {
    std::vector<ExportValue> row;
    // The limit is tested first: the other way round, a row would be read from the source and
    // lost.
    while (held_.rows() < limit && inner_.next(row)) {
        held_.append(row);
        recNos_.push_back(inner_.recNo());
    }
}

bool ReadAheadRows::next(std::vector<ExportValue>& row) {
    if (at_ < held_.rows()) {
        held_.take(row);
        ++at_;
        return true;
    }
    // One past the held count makes recNo() switch to the source. With 3 held rows, at_ is 1 to 3
    // while they are given out and 4 afterwards.
    at_ = held_.rows() + 1;
    return inner_.next(row);
}

std::string ReadAheadRows::ChooseCodePage(FileFormat format, bool dos, const std::vector<bool>& texts) const {
    std::vector<std::unique_ptr<CodePage>> pages;
    for (const Page& p : kPages)
        if (Usable(p, format, dos)) pages.push_back(std::make_unique<CodePage>(p.name));
    std::vector<bool> holds(pages.size(), true);
    // A page that failed a text is not asked again: most rows are then tried against one page.
    const auto take = [&](std::string_view text, const std::string& field, std::int64_t row) {
        // Each text can only strike pages out, so the flags left standing mark pages that hold
        // everything seen so far.
        bool any = false;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            if (holds[k]) holds[k] = pages[k]->holds(text);
            any = any || holds[k];
        }
        if (any) return;
        // Asks all pages again, only to word the error. After a Cyrillic text CP1251 alone is left
        // of the Windows pages; "é" then finds none, though CP1252 holds it by itself.
        bool alone = false;
        for (std::size_t k = 0; k < pages.size() && !alone; ++k) alone = pages[k]->holds(text);
        throw ExportError("Field " + field + ", row " + std::to_string(row) + ": no 8-bit code page holds the text " +
                          (alone ? "together with the texts before it" : ShownText(text)));
    };
    // Column names belong to no record, so an error about one names row 0.
    const auto& fields = inner_.fields();
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (fields[f].visible) take(fields[f].displayName(), fields[f].displayName(), 0);
    held_.forEachText([&](std::size_t r, std::size_t f, std::string_view text) {
        if (f < texts.size() && texts[f]) take(text, fields[f].name, recNos_[r]);
    });
    // The pages stand in table order, so the first one left is the preferred one.
    for (std::size_t k = 0; k < pages.size(); ++k)
        if (holds[k]) return pages[k]->name();
    return pages.front()->name();
}

}  // namespace tarnwick::exporting
