#include "corvane/workbook/cell_text.h"

#include "corvane/workbook/spreadsheet.h"

#include <cstdio>

namespace corvane::workbook {

const char* cellTypeName(CellType type) {
    static const char* const kNames[] = {"unknown", "empty",   "string", "integer", "decimal",
                                         "datetime", "boolean", "memo",   "date",    "time"};
    const auto i = static_cast<std::size_t>(type);
    return i < std::size(kNames) ? kNames[i] : "unknown";
}

namespace {

std::string number(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

struct ValueText {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(Null) const { return "NULL"; }
    std::string operator()(std::int32_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return number(d); }
    std::string operator()(DateTime d) const { return number(d.days); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::string& s) const {
        std::string out;
        out.reserve(s.size());
        for (char c : s) {
            switch (c) {
                case '\\': out += "\\\\"; break;
                case '\r': out += "\\r"; break;
                case '\n': out += "\\n"; break;
                case '\t': out += "\\t"; break;
                default: out.push_back(c);
            }
        }
        return out;
    }
};

}  // namespace

std::string cellValueText(const CellValue& value) { return std::visit(ValueText{}, value); }

std::string dumpCells(SpreadSheetFile& file) {
    std::string out;
    for (int s = 0; s < file.sheets().count(); ++s) {
        const SpreadSheetCells& cells = file.sheets().getSheet(s).cells;
        cells.forEachRow([&](const SpreadSheetRow& row) {
            for (const auto& [column, cell] : row.cols) {
                out += std::to_string(s) + ',' + std::to_string(row.rowNumber) + ',' + std::to_string(column) + ',' +
                       cellTypeName(cell.cellType) + ',' + cellValueText(cell.value) + '\n';
            }
        });
    }
    return out;
}

}  // namespace corvane::workbook
