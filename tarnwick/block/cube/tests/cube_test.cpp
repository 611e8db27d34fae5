// The cube's own rules beside what the acceptance run compares with Python: date grouping, the
// edge cases of the calculation types, totals and cells without rows, the description texts.
#include "tarnwick/block/cube/cube_model.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/datetime.h"

#include <gtest/gtest.h>

using namespace tarnwick::block;
using namespace tarnwick::block::cube;

namespace {

// Dereferences the result unchecked, so tests must pass dates that exist.
double day(int y, int m, int d) { return *datetime::encodeDate(y, m, d); }

}  // namespace

// The cases with a fraction of a day check that the time is dropped from the number. The two week
// cases cross a year's end in both directions: one belongs to the year before its date, the other
// to the year after.
TEST(CubeWrap, DatesGroupByPeriod) {
    struct Case {
        double date;
        WrapTo wrap;
        const char* text;
        double first;
    } cases[] = {
        {day(1991, 5, 17) + 0.5, WrapTo::Years, "1991", day(1991, 1, 1)},
        {day(1991, 5, 17), WrapTo::Quarter, "1991-Q2", day(1991, 4, 1)},
        {day(1991, 12, 31), WrapTo::Months, "1991-12", day(1991, 12, 1)},
        {day(2021, 1, 3), WrapTo::Week, "2020-W53", day(2020, 12, 28)},  // a Sunday in the last ISO week of 2020
        {day(2024, 12, 30), WrapTo::Week, "2025-W01", day(2024, 12, 30)},
        {day(1991, 5, 17) + 0.75, WrapTo::Day, "1991-05-17", day(1991, 5, 17)},
    };
    for (const Case& c : cases) {
        const MemberValue m = wrapDate(c.date, c.wrap);
        EXPECT_EQ(m.text, c.text);
        // Exact comparison works because both sides are whole days; the text is added to name the
        // failing case.
        EXPECT_EQ(m.number, c.first) << c.text;
        EXPECT_EQ(m.kind, MemberValue::Kind::Date);
    }
}

// Each statistic gets a sample just below its least size, or one that makes its divisor zero, and
// must return no value. Count is the exception, with 0 for an empty list.
TEST(CubeStats, UndefinedValuesAndTies) {
    EXPECT_FALSE(calculate(CalcType::Summa, {}));
    EXPECT_EQ(*calculate(CalcType::Count, {}), 0);
    EXPECT_FALSE(calculate(CalcType::Variance, {5}));
    EXPECT_FALSE(calculate(CalcType::MeanStError, {5}));
    EXPECT_FALSE(calculate(CalcType::Skewness, {1, 2}));
    EXPECT_FALSE(calculate(CalcType::Skewness, {3, 3, 3}));  // no spread: no division by zero
    EXPECT_FALSE(calculate(CalcType::Kurtosis, {1, 2, 3}));
    // The mean is 0, so the deviation has nothing to be divided by.
    EXPECT_FALSE(calculate(CalcType::CoeffDeviation, {-1, 1}));
    // The quartiles are -1 and 1, and their sum, the divisor, is 0.
    EXPECT_FALSE(calculate(CalcType::CoeffQuartVariance, {-2, 2}));
    EXPECT_EQ(*calculate(CalcType::RepeatableSet, {4, 2, 4, 2, 9}), 2);  // a tie: the smallest
    // Given unsorted on purpose: the result is right only if calculate sorts before taking the
    // middle.
    EXPECT_EQ(*calculate(CalcType::Median, {4, 1, 3, 2}), 2.5);
    EXPECT_EQ(*calculate(CalcType::FirstQuartile, {1, 2, 3, 4}), 1.75);  // statistics.quantiles, inclusive
    EXPECT_EQ(*calculate(CalcType::ThirdQuartile, {1, 2, 3, 4}), 3.25);
    // A single value is its own quartile, with no neighbour to interpolate towards.
    EXPECT_EQ(*calculate(CalcType::FirstQuartile, {7}), 7);
    EXPECT_EQ(calcTypeOf(" ctwaverage "), CalcType::WAverage);
    EXPECT_EQ(calcTypeOf("ctCustom"), CalcType::Summa);
}

// Three measures over one field show how Average, WAverage and Count part ways in a total. The
// rows fill three base cells, one of them holding only a NULL value.
TEST(CubeBuild, TotalsAverageOfMeansAndEmptyCombinations) {
    std::vector<DimensionSpec> dims{readDimension("FieldName=A"), readDimension("FieldName=B")};
    std::vector<MeasureSpec> measures{readMeasure("FieldName=V;CalcType=ctAverage"),
                                      readMeasure("FieldName=V;CalcType=ctWAverage"),
                                      readMeasure("FieldName=V;CalcType=ctCount")};
    // The kind must be set by hand, since a default MemberValue is NULL and would sort and compare
    // as one.
    auto text = [](const char* t) {
        MemberValue m;
        m.kind = MemberValue::Kind::Text;
        m.text = t;
        return m;
    };
    // x/1: 1, 3; y/2: 10; a NULL member of A with a NULL value.
    const std::vector<std::vector<MemberValue>> keys{{text("x"), text("1")}, {text("x"), text("1")},
                                                     {text("y"), text("2")}, {MemberValue::null(), text("2")}};
    std::vector<std::vector<std::optional<double>>> values;
    for (std::optional<double> v : {std::optional<double>(1), std::optional<double>(3), std::optional<double>(10),
                                     std::optional<double>()})
        values.push_back({v, v, v});  // the three measures read the same field
    const Cube c = buildCube(dims, measures, keys, values);
    ASSERT_EQ(c.members[0].size(), 3u);
    EXPECT_EQ(c.members[0].back().kind, MemberValue::Kind::Null);  // NULL is a member, sorted last
    // Members x, y and NULL plus a total, times members 1 and 2 plus a total.
    ASSERT_EQ(c.cells.size(), 4u * 3u);
    // buildCube starts with every index at -1, so the grand total comes first.
    const Cell& all = c.cells.front();
    EXPECT_EQ(all.at, (std::vector<int>{-1, -1}));
    EXPECT_EQ(all.rows, 4);
    // The base cell of the NULL row has no mean and so isn't a third term: (2 + 10) / 2.
    EXPECT_EQ(*all.values[0], 6);  // the mean of the base means 2 and 10
    // The pooled values 1, 3 and 10, where the cell with two rows weighs twice.
    EXPECT_DOUBLE_EQ(*all.values[1], 14.0 / 3);
    EXPECT_EQ(*all.values[2], 3);  // NULL values are not counted
    for (const Cell& cell : c.cells) {
        // Index 0 is x in the first dimension and index 1 is "2" in the second. No row has both,
        // yet the cell exists.
        if (cell.at == std::vector<int>{0, 1}) {  // x/2: no rows
            EXPECT_EQ(cell.rows, 0);
            EXPECT_FALSE(cell.values[0]);
            EXPECT_EQ(*cell.values[2], 0);
        }
    }
}

// One text mixes stray blanks, both separators, lower-case keys and a quoted value; the names of
// periods and methods must match in any case too.
TEST(CubeDescriptions, KeysAndMessages) {
    const DimensionSpec d = readDimension(" fieldname = REGION ;Alias=\"Two words\"\nwrapto=wtyears");
    EXPECT_EQ(d.fieldName, "REGION");
    EXPECT_EQ(d.alias, "Two words");
    EXPECT_EQ(d.wrapTo, WrapTo::Years);
    const MeasureSpec m = readMeasure("FieldName=SALARY");
    EXPECT_EQ(m.calcType, CalcType::Summa);
    EXPECT_EQ(m.format, "##########0.00#");
    EXPECT_EQ(readDimension("FieldName=R;ForecastMethod=FMSHOWDATAMARGINSONLY").forecastValue, 4);
    try {
        readMeasure("Alias=x");
        // Fails the test if nothing was raised; the message itself is compared in the handler.
        FAIL();
    } catch (const BlockError& e) {
        EXPECT_STREQ(e.what(), "FieldName property is not defined.");
    }
    EXPECT_THROW(readDimension("FieldName=R;ForecastMethod=fmGuess"), BlockError);
}
