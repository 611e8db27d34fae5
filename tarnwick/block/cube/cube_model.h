#pragma once
// A cube over the rows of a query: dimensions whose members are the distinct values of a field
// (dates grouped by year, quarter, month, ISO week or day when asked), measures computed by their
// calculation type, and a cell for every combination of members and totals.
#include "tarnwick/block/cube/cube_stats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::block::cube {

enum class WrapTo { None = 0, Years = 1, Quarter = 2, Months = 3, Week = 4, Day = 5 };

struct DimensionSpec {
    std::string fieldName;
    std::string alias;
    std::string displayName;
    std::string forecastMethod;  // as written; empty when not given (nothing is forecast here)
    int forecastValue = -1;      // the method's number, -1 when not given
    WrapTo wrapTo = WrapTo::None;
};

struct MeasureSpec {
    std::string fieldName;
    std::string alias;
    CalcType calcType = CalcType::Summa;
    std::string format = "##########0.00#";
};

// A description: "Name=Value" items by ";" or line breaks. Raises BlockError "FieldName property is
// not defined." and, for dimensions, "Unknown forecast method: " + the name.
DimensionSpec readDimension(const std::string& text);
MeasureSpec readMeasure(const std::string& text);
const char* wrapToName(WrapTo w);

// One row's value of a dimension field: a number, a date (days since 1899-12-30), a text or NULL;
// members sort in that order of kinds, NULL last.
struct MemberValue {
    enum class Kind { Number, Date, Text, Null } kind = Kind::Null;
    double number = 0;  // numbers and dates
    std::string text;   // the display text; the sort key of a text

    static MemberValue null() { return {}; }
};
bool operator<(const MemberValue& a, const MemberValue& b);
bool operator==(const MemberValue& a, const MemberValue& b);

// A date-time member grouped by wrap: the first day of its year, quarter, month or ISO week, or
// its day, with the period as its text ("1991", "1991-Q2", "1991-05", "1991-W07", "1991-05-17").
MemberValue wrapDate(double days, WrapTo wrap);

struct Cell {
    std::vector<int> at;  // a member index per dimension, -1 for the dimension's total
    std::int64_t rows = 0;
    std::vector<std::optional<double>> values;  // per measure; nullopt when undefined
};

struct Cube {
    std::vector<DimensionSpec> dimensions;
    std::vector<MeasureSpec> measures;
    std::vector<std::vector<MemberValue>> members;  // per dimension, sorted, NULL last
    std::vector<Cell> cells;                        // every combination, totals included
    std::int64_t rows = 0;
};

// The most cells a cube may have; a larger one is refused before it is built.
constexpr std::int64_t kMaxCells = 2000000;

// Builds the cube. keys[r][d] is row r's member of dimension d, values[r][m] its value of measure
// m (nullopt for NULL). Raises BlockError when the cube would have more than kMaxCells cells.
Cube buildCube(std::vector<DimensionSpec> dimensions, std::vector<MeasureSpec> measures,
               const std::vector<std::vector<MemberValue>>& keys,
               const std::vector<std::vector<std::optional<double>>>& values);

}  // namespace tarnwick::block::cube
