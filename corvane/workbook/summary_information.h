#pragma once
// The workbook's two standard property sets ("\005SummaryInformation" and
// "\005DocumentSummaryInformation"), read through libgsf's property-set reader.
#include "corvane/workbook/cell_value.h"

#include <cstdint>
#include <string>

namespace corvane::workbook {

class GsfStream;

struct SummaryInformation {
    std::string appName, author;
    std::int32_t charCount = 0;
    std::string comments;
    DateTime created;
    std::int32_t editTime = 0;
    std::string keywords, lastAuthor;
    DateTime lastPrinted, lastSaved;
    std::int32_t pageCount = 0;
    std::string revNumber, subject, templateName, title;
    std::int32_t wordCount = 0;
    std::string category, presentationTarget;
    std::int32_t byteCount = 0, lineCount = 0, paragraphCount = 0, slideCount = 0, noteCount = 0,
                 hiddenSlideCount = 0, mmClipCount = 0;
    std::string manager, company;
    std::int32_t charCount2 = 0;

    void clear() { *this = SummaryInformation(); }
    // Fills the properties of one stream; raises WorkbookError when libgsf cannot read it.
    void read(GsfStream& stream, bool documentSummary);
};

}  // namespace corvane::workbook
