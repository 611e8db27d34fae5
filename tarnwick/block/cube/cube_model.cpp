/*
 * Parses dimension and measure descriptions, groups dates into periods and aggregates rows into
 * the cells of a cube. Both readers take their items from one parser that splits a text into
 * upper-cased keys and raw values. buildCube sorts the distinct members of each dimension, gathers
 * the rows into base cells keyed by member index, and then computes every combination, totals
 * included, from those base cells. Sorting, removing duplicates and looking up an index all depend
 * on the same MemberValue ordering, so a change to it reaches all three.
 */
#include "tarnwick/block/cube/cube_model.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace tarnwick::block::cube {

namespace {

[[noreturn]] void fail(const std::string& message) { throw BlockError(BlockError::Kind::Operation, message); }

// The items of a description: ";" as a line break, each line trimmed; key -> value, keys upper-cased.
std::map<std::string, std::string> items(const std::string& text) {
    std::string lines = text;
    std::replace(lines.begin(), lines.end(), ';', '\n');
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    // The bound is inclusive so that a text ending in a separator still finishes: "A=1;B=2" has
    // size 7, start runs 0, 4, 8 and the loop ends. On an empty text the single pass finds an
    // empty line and adds nothing.
    while (start <= lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        const std::string line = Trim(lines.substr(start, end - start));
        const std::size_t eq = line.find('=');
        // Only the first "=" separates, so "Alias=a=b" gives ALIAS the value "a=b". Lines without
        // "=" are dropped silently.
        if (!line.empty() && eq != std::string::npos) {
            const std::string key = UpperCase(Trim(line.substr(0, eq)));
            // The first of two equal keys wins. The value keeps any blanks after "=", so readers
            // trim it where blanks must not count.
            if (!out.count(key)) out[key] = line.substr(eq + 1);
        }
        start = end + 1;
    }
    return out;
}

// Removes one outer pair of quotes. The size check keeps a lone quote from being taken as both the
// opening and the closing one.
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

// A missing key and an empty value look alike here; readers that must tell them apart ask count
// first.
std::string take(const std::map<std::string, std::string>& m, const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

std::string fieldNameOf(const std::map<std::string, std::string>& m) {
    const std::string name = Trim(take(m, "FIELDNAME"));
    if (name.empty()) fail("FieldName property is not defined.");
    return name;
}

struct Named {
    const char* name;
    int value;
};
// The numbers end up in forecastValue. None may be -1, which readDimension takes to mean that no
// name matched.
constexpr Named kForecast[] = {{"fmMovingAverage", 0},          {"fmWeightedMovingAverage", 1},
                               {"fmDoubleExponentialSmoothing", 2}, {"fmTripleExponentialSmoothing", 3},
                               {"fmShowDataMarginsOnly", 4},    {"fmShowFirstAndLastMembers", 5}};
// readDimension casts these numbers to WrapTo, so they must stay equal to the enum's values.
constexpr Named kWrap[] = {{"wtDay", 5}, {"wtWeek", 4}, {"wtMonths", 3}, {"wtQuarter", 2}, {"wtYears", 1}};

std::string twoDigits(int n) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

}  // namespace

DimensionSpec readDimension(const std::string& text) {
    const auto m = items(text);
    DimensionSpec d;
    d.fieldName = fieldNameOf(m);
    d.alias = unquoted(Trim(take(m, "ALIAS")));
    d.displayName = unquoted(Trim(take(m, "DISPLAYNAME")));
    if (m.count("FORECASTMETHOD")) {
        d.forecastMethod = Trim(take(m, "FORECASTMETHOD"));
        for (const Named& f : kForecast)
            if (SameText(d.forecastMethod, f.name)) d.forecastValue = f.value;
        // Still -1 means no table name matched. An item that is present but blank fails here too,
        // while an absent item skips the check.
        if (d.forecastValue < 0) fail("Unknown forecast method: " + d.forecastMethod);
    }
    if (m.count("WRAPTO")) {
        const std::string w = Trim(take(m, "WRAPTO"));
        // Unlike a forecast method, an unknown period name raises nothing and leaves the dimension
        // ungrouped.
        for (const Named& f : kWrap)
            if (SameText(w, f.name)) d.wrapTo = static_cast<WrapTo>(f.value);
    }
    return d;
}

MeasureSpec readMeasure(const std::string& text) {
    const auto m = items(text);
    MeasureSpec s;
    s.fieldName = fieldNameOf(m);
    s.alias = unquoted(Trim(take(m, "ALIAS")));
    if (m.count("CALCTYPE")) s.calcType = calcTypeOf(take(m, "CALCTYPE"));
    // Taken untrimmed, so "Format=" replaces the default format with an empty one.
    if (m.count("FORMAT")) s.format = take(m, "FORMAT");
    return s;
}

const char* wrapToName(WrapTo w) {
    // Indexed by the enum's value, so the names must keep the order of WrapTo.
    static const char* const kNames[] = {"none", "years", "quarter", "months", "week", "day"};
    return kNames[static_cast<int>(w)];
}

// Kinds compare first, so a number and a date of equal value stay distinct. Two NULLs both hold
// number 0 and therefore merge into one member. For numbers and dates the display text plays no
// part: equal numbers are one member whatever their texts. A NaN would break the strict ordering
// std::sort relies on.
bool operator<(const MemberValue& a, const MemberValue& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.kind == MemberValue::Kind::Text) return a.text < b.text;
    return a.number < b.number;
}

bool operator==(const MemberValue& a, const MemberValue& b) { return !(a < b) && !(b < a); }

MemberValue wrapDate(double days, WrapTo wrap) {
    const double day = std::floor(days);
    const datetime::Date d = datetime::decodeDate(day);
    MemberValue m;
    m.kind = MemberValue::Kind::Date;
    switch (wrap) {
        case WrapTo::Years:
            m.number = *datetime::encodeDate(d.year, 1, 1);
            m.text = std::to_string(d.year);
            break;
        case WrapTo::Quarter: {
            // For May, (5 - 1) / 3 + 1 is quarter 2, and (2 - 1) * 3 + 1 makes April its first
            // month.
            const int q = (d.month - 1) / 3 + 1;
            m.number = *datetime::encodeDate(d.year, (q - 1) * 3 + 1, 1);
            m.text = std::to_string(d.year) + "-Q" + std::to_string(q);
            break;
        }
        case WrapTo::Months:
            m.number = *datetime::encodeDate(d.year, d.month, 1);
            m.text = std::to_string(d.year) + "-" + twoDigits(d.month);
            break;
        case WrapTo::Week: {
            // ISO 8601: weeks start on Monday; a week belongs to the year of its Thursday.
            const int iso = (datetime::dayOfWeek(day) + 5) % 7 + 1;  // 1 Monday .. 7 Sunday
            const double monday = day - (iso - 1);
            const double thursday = monday + 3;
            const int year = datetime::decodeDate(thursday).year;
            // Counts whole weeks from 1 January to the Thursday. For Sunday 2021-01-03 the Monday
            // is 2020-12-28 and the Thursday 2020-12-31, 365 days after 1 January 2020; 365 / 7 +
            // 1 gives week 53 of 2020.
            const int week = static_cast<int>(thursday - *datetime::encodeDate(year, 1, 1)) / 7 + 1;
            m.number = monday;
            m.text = std::to_string(year) + "-W" + twoDigits(week);
            break;
        }
        case WrapTo::Day:
        case WrapTo::None:
            // Without grouping the time of day stays in the number, so two times on one day are
            // two members.
            m.number = wrap == WrapTo::Day ? day : days;
            m.text = wrap == WrapTo::Day ? datetime::formatDate(day) : datetime::formatDateTime(days);
            break;
    }
    return m;
}

// Each row of keys needs an entry per dimension, and values needs as many rows as keys with an
// entry per measure; neither is checked. Without rows the dimensions have no members and the
// result is a single cell with 0 rows.
Cube buildCube(std::vector<DimensionSpec> dimensions, std::vector<MeasureSpec> measures,
               const std::vector<std::vector<MemberValue>>& keys,
               const std::vector<std::vector<std::optional<double>>>& values) {
    Cube cube;
    cube.dimensions = std::move(dimensions);
    cube.measures = std::move(measures);
    cube.rows = static_cast<std::int64_t>(keys.size());
    const std::size_t dims = cube.dimensions.size();
    const std::size_t meas = cube.measures.size();
    cube.members.resize(dims);
    for (std::size_t d = 0; d < dims; ++d) {
        auto& members = cube.members[d];
        for (const auto& row : keys) members.push_back(row[d]);
        std::sort(members.begin(), members.end());
        // std::unique only drops equal neighbours, hence the sort before it.
        members.erase(std::unique(members.begin(), members.end()), members.end());
    }
    std::int64_t combinations = 1;
    for (const auto& members : cube.members) {
        // The extra one is the dimension's total: 3 and 2 members give 4 * 3 = 12 cells. Checking
        // after each factor stops the product long before it could overflow.
        combinations *= static_cast<std::int64_t>(members.size()) + 1;
        if (combinations > kMaxCells) fail("The cube would have more than " + std::to_string(kMaxCells) + " cells");
    }
    // The base cells: the rows grouped by their members.
    struct Base {
        std::int64_t rows = 0;
        std::vector<std::vector<double>> values;
    };
    std::map<std::vector<int>, Base> base;
    for (std::size_t r = 0; r < keys.size(); ++r) {
        std::vector<int> at(dims);
        for (std::size_t d = 0; d < dims; ++d) {
            const auto& members = cube.members[d];
            // The lookup finds an exact match because this same key was put into members above.
            at[d] = static_cast<int>(std::lower_bound(members.begin(), members.end(), keys[r][d]) - members.begin());
        }
        Base& b = base[at];
        b.values.resize(meas);
        ++b.rows;
        for (std::size_t m = 0; m < meas; ++m)
            if (values[r][m]) b.values[m].push_back(*values[r][m]);
    }
    // Every combination, -1 standing for a dimension's total; the first dimension varies slowest.
    std::vector<int> at(dims, -1);
    for (std::int64_t n = 0; n < combinations; ++n) {
        Cell cell;
        cell.at = at;
        const bool total = std::find(at.begin(), at.end(), -1) != at.end();
        std::vector<std::vector<double>> pooled(meas);
        std::vector<std::vector<double>> means(meas);
        for (const auto& [where, b] : base) {
            bool inside = true;
            // A total (-1) accepts any member of its dimension; otherwise the base cell must have
            // the same index.
            for (std::size_t d = 0; d < dims && inside; ++d) inside = at[d] < 0 || at[d] == where[d];
            if (!inside) continue;
            cell.rows += b.rows;
            for (std::size_t m = 0; m < meas; ++m) {
                pooled[m].insert(pooled[m].end(), b.values[m].begin(), b.values[m].end());
                // A base cell whose values are all NULL adds its rows but no mean, so it doesn't
                // pull an average down. The dereference relies on Average being defined for a
                // non-empty list.
                if (!b.values[m].empty()) means[m].push_back(*calculate(CalcType::Average, b.values[m]));
            }
        }
        for (std::size_t m = 0; m < meas; ++m) {
            // Average in a total: the plain mean of its base cells' means.
            const bool ofMeans = total && cube.measures[m].calcType == CalcType::Average;
            // With base cells {2, 4} and {9}, the total of an Average is (3 + 9) / 2 = 6, while
            // WAverage pools the values to 15 / 3 = 5.
            cell.values.push_back(calculate(cube.measures[m].calcType, ofMeans ? means[m] : pooled[m]));
        }
        cube.cells.push_back(std::move(cell));
        // Counts up like an odometer from the last dimension: an index past its last member
        // returns to -1 and carries to the dimension before it. After the final combination
        // everything is back at -1, so the loop over n must end the walk.
        for (int d = static_cast<int>(dims) - 1; d >= 0; --d) {
            if (++at[d] < static_cast<int>(cube.members[d].size())) break;
            at[d] = -1;
        }
    }
    return cube;
}

}  // namespace tarnwick::block::cube
