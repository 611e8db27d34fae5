/*
 * Computes one statistic over a list of values and translates between calculation types and their
 * names. calculate settles Count and the empty list first, then sorts its own copy and picks the
 * formula; the minimum, maximum, median, quartiles and most frequent value all read that sorted
 * order. The helpers return no value where a sample is too small or a divisor is zero, and
 * calculate passes that on. Both name functions share one table whose positions are the enum's
 * values.
 */
#include "tarnwick/block/cube/cube_stats.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarnwick::block::cube {

namespace {

// Must keep the order of CalcType. The quartile entries begin with a digit, which an enum name
// can't, so they differ from FirstQuartile and ThirdQuartile.
constexpr const char* kNames[] = {"Summa", "Count", "Average", "Max", "Min", "WAverage", "Median", "Variance",
                                  "Deviation", "CoeffDeviation", "1stQuartile", "3rdQuartile", "InterQuartile",
                                  "QuartileDeviation", "CoeffQuartVariance", "Skewness", "Kurtosis",
                                  "MeanAbsDeviation", "MeanStError", "RepeatableSet"};

// Needs at least one value, since an empty list would divide zero by zero; calculate turns empty
// lists away first.
double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

// Sample variance (n - 1); needs two values.
std::optional<double> variance(const std::vector<double>& v) {
    if (v.size() < 2) return std::nullopt;
    const double m = mean(v);
    double sum = 0;
    for (double x : v) sum += (x - m) * (x - m);
    return sum / static_cast<double>(v.size() - 1);
}

// Quartile q (1 or 3) by the inclusive method: Python's statistics.quantiles(method="inclusive").
double quartile(const std::vector<double>& sorted, int q) {
    // With one value m would be 0 and sorted[j + 1] below would read past the end.
    if (sorted.size() == 1) return sorted.front();
    const std::size_t m = sorted.size() - 1;
    // The position q * m / 4 splits into index j and delta quarters of the way to the next value.
    // For {2, 4, 8} and q = 3, m is 2 and q * m is 6, so j = 1, delta = 2 and the result is (4 * 2
    // + 8 * 2) / 4 = 6. From two values on, j stays below m, so j + 1 exists.
    const std::size_t j = static_cast<std::size_t>(q) * m / 4;
    const std::size_t delta = static_cast<std::size_t>(q) * m - j * 4;
    return (sorted[j] * static_cast<double>(4 - delta) + sorted[j + 1] * static_cast<double>(delta)) / 4;
}

std::optional<double> ratio(double a, double b) {
    if (b == 0) return std::nullopt;
    return a / b;
}

// Sum of ((x - mean) / s)^power, s the sample deviation; nullopt when s is 0.
std::optional<double> standardizedMoment(const std::vector<double>& v, int power) {
    const std::optional<double> var = variance(v);
    // Equal values have no spread to divide by, and fewer than two have no sample deviation.
    if (!var || *var == 0) return std::nullopt;
    const double m = mean(v);
    const double s = std::sqrt(*var);
    double sum = 0;
    for (double x : v) sum += std::pow((x - m) / s, power);
    return sum;
}

}  // namespace

CalcType calcTypeOf(const std::string& name) {
    const std::string n = UpperCase(Trim(name));
    // Starts after Summa because that is the fallback anyway. The table's names carry no prefix,
    // so "CT" is added to match "ct1stQuartile" and the like.
    for (std::size_t i = 1; i < std::size(kNames); ++i)
        if (n == "CT" + UpperCase(kNames[i])) return static_cast<CalcType>(i);
    return CalcType::Summa;
}

const char* calcTypeName(CalcType type) { return kNames[static_cast<std::size_t>(type)]; }

std::optional<double> calculate(CalcType type, std::vector<double> v) {
    // Must precede the empty check, so that counting nothing gives 0 and not an undefined result.
    if (type == CalcType::Count) return static_cast<double>(v.size());
    if (v.empty()) return std::nullopt;
    const double n = static_cast<double>(v.size());
    // v is passed by value, so the caller's order is untouched.
    std::sort(v.begin(), v.end());
    switch (type) {
        case CalcType::Summa: {
            double sum = 0;
            for (double x : v) sum += x;
            return sum;
        }
        case CalcType::Count: break;
        case CalcType::Average:
        case CalcType::WAverage: return mean(v);
        case CalcType::Max: return v.back();
        case CalcType::Min: return v.front();
        case CalcType::Median: {
            const std::size_t h = v.size() / 2;
            // Four values give h = 2 and the mean of v[1] and v[2]; three give h = 1 and the
            // middle one.
            return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
        }
        case CalcType::Variance: return variance(v);
        case CalcType::Deviation:
            if (auto var = variance(v)) return std::sqrt(*var);
            return std::nullopt;
        case CalcType::CoeffDeviation:
            if (auto var = variance(v)) return ratio(std::sqrt(*var), mean(v));
            return std::nullopt;
        case CalcType::FirstQuartile: return quartile(v, 1);
        case CalcType::ThirdQuartile: return quartile(v, 3);
        case CalcType::InterQuartile: return quartile(v, 3) - quartile(v, 1);
        case CalcType::QuartileDeviation: return (quartile(v, 3) - quartile(v, 1)) / 2;
        case CalcType::CoeffQuartVariance:
            return ratio(quartile(v, 3) - quartile(v, 1), quartile(v, 3) + quartile(v, 1));
        case CalcType::Skewness:
            // The spreadsheet's SKEW: n / ((n-1)(n-2)) * sum of cubed standard scores.
            if (v.size() < 3) return std::nullopt;
            // Three values are the least for which n - 2 isn't zero. For {1, 2, 6} the mean is 3
            // and the variance 7, the cubed deviations sum to 18, and 3 / 2 * 18 / 7^1.5 is about
            // 1.46.
            if (auto s = standardizedMoment(v, 3)) return n / ((n - 1) * (n - 2)) * *s;
            return std::nullopt;
        case CalcType::Kurtosis:
            // The spreadsheet's KURT: excess kurtosis of a sample.
            if (v.size() < 4) return std::nullopt;
            // The divisor n - 3 is why four values are needed. {1, 2, 3, 4} gives about 12.3 -
            // 13.5 = -1.2.
            if (auto s = standardizedMoment(v, 4))
                return n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * *s - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
            return std::nullopt;
        case CalcType::MeanAbsDeviation: {
            const double m = mean(v);
            double sum = 0;
            for (double x : v) sum += std::fabs(x - m);
            return sum / n;
        }
        case CalcType::MeanStError:
            if (auto var = variance(v)) return std::sqrt(*var) / std::sqrt(n);
            return std::nullopt;
        case CalcType::RepeatableSet: {
            // The most frequent value; the smallest on a tie (the values are sorted).
            double best = v.front();
            std::size_t bestRun = 0;
            for (std::size_t i = 0; i < v.size();) {
                std::size_t j = i;
                while (j < v.size() && v[j] == v[i]) ++j;
                // The strict comparison lets the earlier run, which holds the smaller value,
                // survive a tie.
                if (j - i > bestRun) {
                    bestRun = j - i;
                    best = v[i];
                }
                i = j;
            }
            return best;
        }
    }
    return std::nullopt;
}

}  // namespace tarnwick::block::cube
