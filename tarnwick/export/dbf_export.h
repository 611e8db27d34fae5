#pragma once
// A dataset as a dBASE III table, with a memo file for blobs, memos and (on request) long
// strings. Texts in `codePage` (CP866 with convertToDOS, else CP1251, when it is empty), field
// names too, marked by the header's language byte; a value wider than its field or a character the
// code page lacks raises, naming field and row.
#include "tarnwick/export/export_base.h"

#include <vector>

namespace tarnwick::exporting {

class DbfExport final : public Export {
public:
    DbfExport();
    bool convertToDOS = false;
    bool longStringsToMemo = false;
    bool dateTimeAsDate = false;
    std::string codePage;  // iconv name of a page with a dBASE language byte

    // Decimal places per source field, by position; 4 for a position not given.
    void clearDecimals() { decimals_.clear(); }
    void addDecimals(int n) { decimals_.push_back(n); }
    int getDecimals(std::size_t position) const { return position < decimals_.size() ? decimals_[position] : 4; }

protected:
    void run(RowSource& source) override;

private:
    std::vector<int> decimals_;
};

}  // namespace tarnwick::exporting
