#pragma once
// The list exporters of the main window: a grid's titles and rows written as a
// tab-separated text, CSV, an HTML table, an RTF table or an Excel 97-2003
// workbook. Texts are UTF-8 (the text formats start with a byte-order mark so
// that spreadsheet programs take them as UTF-8); numbers stay numbers in the
// workbook.
#include <functional>
#include <string>
#include <vector>

namespace corvane {

enum ExportFormat { efText = 1, efCsv, efHtml, efRtf, efXls };

// The rows a workbook takes below its title row: the sheet's 65,536 less the title.
inline constexpr long long kXlsDataRows = 65535;

// The extension of a format ("txt", "csv", "htm", "rtf", "xls").
const char* exportExtension(int format);

struct ExportCell {
    std::string text;     // as the grid shows it
    bool number = false;  // a number: value holds it
    double value = 0;
};

class ExportSource {
public:
    virtual ~ExportSource() = default;
    virtual std::vector<std::string> titles() = 0;
    // The next row's cells; false after the last row.
    virtual bool next(std::vector<ExportCell>& cells) = 0;
};

// Writes the file; raises Error when it cannot be written. A workbook ends after
// kXlsDataRows rows (the caller asks first). progress is told
// the rows written now and then (the progress window keeps painting).
void exportRows(int format, const std::string& fileName, const std::string& caption, ExportSource& source,
                const std::function<void(long long rows)>& progress = {});

}  // namespace corvane
