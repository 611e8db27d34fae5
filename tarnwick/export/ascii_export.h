#pragma once
// A dataset as a text table with padded columns, as delimited values (CSV), in the Data
// Interchange Format (DIF) or in the Symbolic Link format (SYLK). UTF-8, lines ended by CR LF.
#include "tarnwick/export/export_base.h"

#include <vector>

namespace tarnwick::exporting {

enum class AsciiType { Txt = 0, Csv = 1, Dif = 2, Sylk = 3 };

struct TxtOptions {
    std::vector<std::string> columnsWidth;  // "caption=width"
    bool autoCalc = true;                   // widths measured from the data
    int spacing = 1;
};

class AsciiExport final : public Export {
public:
    AsciiExport();
    AsciiType exportType = AsciiType::Txt;
    char csvComma = ';';
    bool quoteStrings = false;
    TxtOptions txtOptions;

protected:
    void run(RowSource& source) override;

private:
    void runTxt(RowSource& source);
    void runCsv(RowSource& source);
    void runDif(RowSource& source);
    void runSylk(RowSource& source);
};

}  // namespace tarnwick::exporting
