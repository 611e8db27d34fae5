#pragma once
// A dataset as HTML pages with one table each, styled by an internal or external style sheet in
// one of nine colour templates; with maxRecords the rows are split over numbered pages. Cell
// texts, captions and the title are escaped; header and footer lines are markup. UTF-8, CR LF.
#include "tarnwick/export/export_base.h"
#include "tarnwick/export/html_templates.h"

#include <string>
#include <vector>

namespace tarnwick::exporting {

struct HtmlStyle {
    std::string background, link, visited, active, text, font;
    std::string headerBg, headerText, tableBg, tableText, oddBg;
    std::string backgroundFileName;
    int border = 1, cellPadding = 4, cellSpacing = 1;
};

class HtmlExport final : public Export {
public:
    HtmlExport();
    // Copies the template's colours and font when it differs from the current one.
    void setTemplate(HtmlTemplate t);
    HtmlTemplate htmlTemplate() const noexcept { return template_; }

    HtmlStyle style;
    bool externalCss = false;
    std::string cssFileName;
    std::vector<std::string> columnsAlign;  // "display name=L|R|C"
    int maxRecords = 0;                     // rows per page, 0 for one page

    // "&", "<", ">" and the double quote as entities.
    static std::string encodeText(std::string_view s);

protected:
    void run(RowSource& source) override;

private:
    std::vector<std::string> styleLines() const;
    HtmlTemplate template_ = HtmlTemplate::Custom;
};

}  // namespace tarnwick::exporting
