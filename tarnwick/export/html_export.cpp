/*
 * Writes the rows of a source as HTML tables, one per page, with the colours in each page or in a
 * separate style sheet. run() settles alignments and style lines once, then alternates between
 * writing a row and reading the next, changing pages when the limit is reached. Every output stays
 * open as an OutputFile until the loop has ended, so an exception before then commits nothing. The
 * style member links the parts: setTemplate() fills it, callers may change it, and run() reads it
 * through styleLines().
 */
#include "tarnwick/export/html_export.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/output_file.h"

#include "tarnwick/engine/text_routines.h"

#include <array>
#include <memory>

namespace tarnwick::exporting {

namespace {

std::string Q(const std::string& s) { return "\"" + s + "\""; }

// out.html -> out1.html; without a dot the number is appended.
std::string PageName(const std::string& fileName, int page) {
    // The dot is looked for after the last slash, so dots in folder names do not count: for page
    // 2, "my.dir/a.html" gives "my.dir/a2.html" and "my.dir/a" gives "my.dir/a2".
    const auto slash = fileName.rfind('/');
    const auto dot = fileName.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) return fileName + std::to_string(page);
    return fileName.substr(0, dot) + std::to_string(page) + fileName.substr(dot);
}

std::string CssNameOf(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    const auto dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder, so "my.dir/page" becomes "my.dir/page.css",
    // while "my.dir/page.html" has its extension replaced.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + ".css";
    return fileName.substr(0, dot) + ".css";
}

// A cell's text appended to out: markup characters escaped, each line break (CR, LF or CR LF) a <br>.
void AppendCellText(std::string& out, std::string_view s) {
    // Most cells hold none of the characters below: one scan, one append.
    static constexpr auto kPlain = [] {
        // Built at compile time, true for every byte except the six the switch below handles. Keep
        // the two in step: a character added only to the switch would be missed in a text that
        // holds no other special one.
        std::array<bool, 256> t{};
        t.fill(true);
        for (const unsigned char c : {'"', '&', '<', '>', '\r', '\n'}) t[c] = false;
        return t;
    }();
    std::size_t first = 0;
    while (first < s.size() && kPlain[static_cast<unsigned char>(s[first])]) ++first;
    if (first == s.size()) {
        out.append(s);
        return;
    }
    // Text between special characters is copied in runs starting at from. For "a<b", CR LF, "c":
    // "a" and "&lt;" are appended, then "b" and one "<br>", and the tail "c" after the loop.
    std::size_t from = 0;
    for (std::size_t i = first; i < s.size(); ++i) {
        const char* put;
        switch (s[i]) {
            case '"': put = "&quot;"; break;
            case '&': put = "&amp;"; break;
            case '<': put = "&lt;"; break;
            case '>': put = "&gt;"; break;
            case '\r':
            case '\n': put = "<br>"; break;
            default: continue;
        }
        out.append(s, from, i - from);
        out += put;
        // Steps over the LF of a CR LF pair, which would otherwise give a second <br>.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        from = i + 1;
    }
    out.append(s, from, s.size() - from);
}

}  // namespace

HtmlExport::HtmlExport() {
    header = {"<br>"};
    footer = {"<br>"};
    // template_ starts as Custom, so this call sees a change and copies the colours; were Classic
    // the member's default, it would return early and leave the style strings empty.
    setTemplate(HtmlTemplate::Classic);
}

void HtmlExport::setTemplate(HtmlTemplate t) {
    if (t == template_) return;
    template_ = t;
    // Custom has no entry in kHtmlTemplates (index 9 of a table of 9), so this must return before
    // the lookup; the style keeps its present values.
    if (t == HtmlTemplate::Custom) return;
    const HtmlColours& c = kHtmlTemplates[static_cast<std::size_t>(t)];
    style.background = c.background;
    style.link = c.link;
    style.visited = c.visited;
    style.active = c.active;
    style.text = c.text;
    style.font = c.font;
    style.headerBg = c.headerBg;
    style.headerText = c.headerText;
    style.tableBg = c.tableBg;
    style.tableText = c.tableText;
    style.oddBg = c.oddBg;
}

std::string HtmlExport::encodeText(std::string_view s) { return EscapeMarkup(s, false); }

// The class names ThRows, TrRows and TrOdd must match those run() writes into the cells. The same
// lines serve the internal and the external sheet.
std::vector<std::string> HtmlExport::styleLines() const {
    std::vector<std::string> l;
    l.push_back("  BODY { background: " + style.background + "; color: " + style.text + ";");
    l.push_back("         font-family: " + style.font + ";");
    if (!style.backgroundFileName.empty()) l.push_back("background-image: url(" + style.backgroundFileName + ")");
    l.push_back("  }");
    l.push_back("  A:link { color: " + style.link + " }");
    l.push_back("  A:visited { color: " + style.visited + " }");
    l.push_back("  A:active { color: " + style.active + " }");
    l.push_back("  .ThRows { background-color: " + style.headerBg + ";  color: " + style.headerText + ";");
    l.push_back("            font-weight: bold; text-align: center }");
    l.push_back("  .TrRows { background-color: " + style.tableBg + ";  color: " + style.tableText + " }");
    l.push_back("  .TrOdd  { background-color: " + style.oddBg + ";  color: " + style.tableText + " }");
    return l;
}

void HtmlExport::run(RowSource& source) {
    const auto& fields = source.fields();
    const std::size_t n = exported_.size();
    if (onBeginExport) onBeginExport();
    std::vector<int> align(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // There is no break after a match, so the last recognised entry for a column wins; an
        // unknown value leaves the alignment as it was.
        for (const std::string& line : columnsAlign) {
            std::string key, value;
            if (!SplitItem(line, key, value) || !SameText(key, fields[static_cast<std::size_t>(exported_[i])].displayName()))
                continue;
            value = UpperCase(value);
            if (value == "L" || value == "LEFT" || value == "ALLEFT") align[i] = 1;
            else if (value == "R" || value == "RIGHT" || value == "ALRIGHT") align[i] = 2;
            else if (value == "C" || value == "CENTER" || value == "ALCENTER") align[i] = 3;
        }
    }
    const std::vector<std::string> css = styleLines();
    // Every page and the style sheet are renamed into place together at the end.
    std::vector<std::unique_ptr<OutputFile>> files;
    if (externalCss) {
        // Stored in the member because startPage() puts the same name into each page's link.
        if (cssFileName.empty()) cssFileName = CssNameOf(fileName);
        files.push_back(std::make_unique<OutputFile>(cssFileName));
        for (const std::string& l : css) files.back()->write(l + "\r\n");
    }
    OutputFile* page = nullptr;
    int pageNo = 0;
    bool odd = true;
    // The OutputFile objects live on the heap, so page stays valid when files grows. Without a row
    // limit the file name is used unnumbered. Resetting odd makes each page begin with a TrOdd
    // row.
    const auto startPage = [&] {
        ++pageNo;
        files.push_back(std::make_unique<OutputFile>(maxRecords > 0 ? PageName(fileName, pageNo) : fileName));
        page = files.back().get();
        std::string t = "<HTML>\r\n<HEAD>\r\n <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
        t += " <Title>" + encodeText(title) + "</Title>\r\n";
        if (externalCss) {
            t += " <link rel=" + Q("stylesheet") + " type=" + Q("text/css") + " href=" + Q(encodeText(cssFileName)) + ">\r\n";
        } else {
            t += " <Style type=" + Q("text/css") + ">\r\n";
            for (const std::string& l : css) t += l + "\r\n";
            t += " </Style>\r\n";
        }
        t += "</HEAD>\r\n<BODY>\r\n";
        for (const std::string& h : header) t += h + "\r\n";
        t += "<Table Border=" + Q(std::to_string(style.border)) + " Cellpadding=" + Q(std::to_string(style.cellPadding)) +
             " Cellspacing=" + Q(std::to_string(style.cellSpacing)) + ">\r\n  <tr>\r\n";
        for (std::size_t i = 0; i < n; ++i) t += "    <td class=" + Q("ThRows") + ">" + encodeText(outputCaptions_[i]) + "</td>\r\n";
        t += "  </tr>\r\n";
        page->write(t);
        odd = true;
    };
    const auto endPage = [&] {
        std::string t = "</Table>\r\n";
        for (const std::string& f : footer) t += f + "\r\n";
        t += "</BODY>\r\n</HTML>\r\n";
        page->write(t);
    };
    // Indexed by the codes set in align above: 0 none, 1 left, 2 right, 3 centre.
    static const char* const kAlign[] = {"", " align=Left", " align=Right", " align=Center"};
    std::vector<std::string> oddCells, evenCells;  // each column's cell start in the two row classes
    for (std::size_t i = 0; i < n; ++i) {
        oddCells.push_back(std::string("    <td class=\"TrOdd\"") + kAlign[align[i]] + ">");
        evenCells.push_back(std::string("    <td class=\"TrRows\"") + kAlign[align[i]] + ">");
    }
    std::int64_t count = 0;
    bool stopped = false;
    std::string t, cell;
    bool more = source.next(row_);
    // Opened even when the first read found no row, so an empty result still gives a page with its
    // captions.
    startPage();
    while (more) {
        // Checked only with a row in hand, so no page is opened without one to follow. With
        // maxRecords 2 and 4 rows, a new page starts at count 2; at count 4 the loop has already
        // ended.
        if (maxRecords > 0 && count > 0 && count % maxRecords == 0) {
            endPage();
            startPage();
        }
        t = "  <tr>\r\n";
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = static_cast<std::size_t>(exported_[i]);
            const ExportField& f = fields[p];
            const ExportValue& v = row_[p];
            t += odd ? oddCells[i] : evenCells[i];
            // Strings go straight into the row's buffer; other values are first formatted into
            // cell, then escaped the same way.
            if (v.kind == ExportValue::Kind::Text && f.kind == FieldKind::String) {
                if (v.text.empty()) t += "&nbsp";
                else AppendCellText(t, v.text);
            } else {
                if (f.kind == FieldKind::Date || f.kind == FieldKind::Time) {
                    cell.clear();
                    AppendPlainText(cell, f, v);
                } else {
                    valueText(f, v, f.name, cell);
                }
                if (cell.empty()) t += "&nbsp";
                else AppendCellText(t, cell);
            }
            t += "</td>\r\n";
        }
        t += "  </tr>\r\n";
        page->write(t);
        odd = !odd;
        ++count;
        if (recordDone(source)) {
            stopped = true;
            break;
        }
        more = source.next(row_);
    }
    endPage();
    // A stopped export still has its page closed and its files committed. onStopExport runs before
    // the commits, onEndExport after them and only if they succeed.
    if (stopped && onStopExport) onStopExport();
    for (auto& f : files) f->commit();
    if (!stopped && onEndExport) onEndExport();
}

}  // namespace tarnwick::exporting
