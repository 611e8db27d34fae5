#pragma once
// One call that writes a row source to a file in one of the eight formats, set up by an option
// text: XML, TXT, CSV, DIF, SYLK, HTML, XLS or DBF.
#include "tarnwick/export/row_source.h"

#include <string>

namespace tarnwick::exporting {

// The format names of uvac_ds_Export's numbers: 0 XLS, 1 TXT, 2 CSV, 3 DIF, 4 SYLK, 5 HTML,
// 6 XML, 7 DBF; any other number XLS.
std::string ExportTypeName(std::int64_t number);
// Whether the (upper-case) name is one of the eight.
bool IsExportType(const std::string& type);

// Options are items separated by ";" or control characters: flags (OmitCaptions, QuoteStrings,
// StringAsText, MemoAsText, DateTimeAsText, ConvertToDOS, LongStringsToMemo, DateTimeAsDate) count
// only as bare items; values are name=value (Delimiter, ColorShema, FontFace, Encoding and the six
// formats). Another type name raises "Unknown export type: ...". Decimal places of DBF fields are
// the fields' scales, 4 for a float. sourceCharset is the lc_ctype the rows' texts come in.
void ExportDatasetToFile(RowSource& source, const std::string& fileName, const std::string& type,
                         const std::string& options, const std::string& sourceCharset = {});

}  // namespace tarnwick::exporting
