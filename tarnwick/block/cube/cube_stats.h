#pragma once
// The calculation types of a cube measure over the values of one cell. An undefined result (no
// values, too few for a sample statistic, a zero divisor) is std::nullopt, never NaN.
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::block::cube {

enum class CalcType {
    Summa = 0, Count, Average, Max, Min, WAverage, Median, Variance, Deviation, CoeffDeviation, FirstQuartile,
    ThirdQuartile, InterQuartile, QuartileDeviation, CoeffQuartVariance, Skewness, Kurtosis, MeanAbsDeviation,
    MeanStError, RepeatableSet
};

// "ctCount" ... "ctRepeatableSet" (any case, trimmed); any other name is Summa.
CalcType calcTypeOf(const std::string& name);
// "Summa", "Count" ...: the type's name without its prefix.
const char* calcTypeName(CalcType type);

// The statistic of the values (NULLs already left out). Average and WAverage are both the mean
// here: the cube makes the difference in its totals.
std::optional<double> calculate(CalcType type, std::vector<double> values);

}  // namespace tarnwick::block::cube
