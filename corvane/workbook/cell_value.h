#pragma once
// A cell's value as the workbook reader reports it. Texts are UTF-8; a date-time
// is the serial number of days since 1899-12-30 (the fraction the time of day).
#include <cstdint>
#include <string>
#include <variant>

namespace corvane::workbook {

// The kind a reader gives a cell; the numbers are the ones the model stores.
enum class CellType {
    ictUnknown = 0, ictEmpty, ictString, ictInteger, ictDecimal, ictDateTime, ictBoolean, ictMemo, ictDate, ictTime
};

enum class Alignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

struct Null {
    bool operator==(const Null&) const = default;
};
struct DateTime {
    double days = 0;
    bool operator==(const DateTime&) const = default;
};

// std::monostate is "unassigned": no cell, or nothing stored there.
using CellValue = std::variant<std::monostate, Null, std::int32_t, double, DateTime, bool, std::string>;

inline bool isUnassigned(const CellValue& v) { return std::holds_alternative<std::monostate>(v); }
inline bool isNull(const CellValue& v) { return std::holds_alternative<Null>(v); }
inline bool isText(const CellValue& v) { return std::holds_alternative<std::string>(v); }

}  // namespace corvane::workbook
