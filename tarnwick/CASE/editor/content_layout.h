#pragma once
// How a table's or a view's content is laid out in window pixels: captions and the field rows of a
// table. Painting and the fit computations share it, so a fitted table is exactly as wide as the
// painted columns need.
#include "tarnwick/CASE/document.h"

#include <QFontMetrics>
#include <QString>

#include <array>
#include <string>
#include <vector>

namespace tarnwick::model {

class TCaseTable;
class TCField;

// The caption of a table or view as drawn: the name (mask 1 of CaptionOptions), then ": " and the
// description cut to MaximalDescriptionLength (mask 2).
std::string DrawnCaption(const TDocument& d, const std::string& name, const std::string& description);
// The first `count` characters (not bytes) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, int count);
// Height of one line of text as the caption and rows measure it.
int TextHeight(const QFontMetrics& fm, const QString& text);
// 1.5 times the caption's text height ("Lp" stands in for an empty caption).
int CaptionHeight(const QFontMetrics& fm, const QString& caption);

// The field rows of a table: columns name, domain, type, "NN", description; key icons before them.
struct TableRows {
    enum Column { kName, kDomain, kType, kNotNull, kDescription, kColumns };
    int rowHeight = 0;  // rows are drawn only when it is above 2
    int gap = 0;        // between columns: the width of "Lp"
    std::array<bool, kColumns> shown{};
    std::array<int, kColumns> widest{};
    bool anyNotNull = false;
    int iconColumns = 0;  // 0, 1 or 2
    int iconSize = 0, iconGap = 0;
    struct Icons {
        int primary = -1;  // image number: the field's position in the primary key
        bool foreign = false;
    };
    std::vector<Icons> icons;  // one per field
    // Offsets from the row's left: each column's text, and the x after the last column.
    std::array<int, kColumns> columnX{};
    int end = 0;
    std::size_t maxDescription = 0;  // the description's cut

    bool Shows(int column) const { return shown[column] && (column != kNotNull || anyNotNull); }
    // The five texts of a field's row ("NN" only for a NOT NULL field).
    std::array<QString, kColumns> Texts(const TCField& field) const;
};

// `keyImages`: the host gave an icon list. `fitting`: the fit's rules (icons counted whenever
// there are images, the primary-key icon without the option, an empty description column adds
// nothing).
TableRows LayoutTableRows(const TCaseTable& table, const TDocument& d, const QFontMetrics& fm, double scale, bool keyImages,
                          bool fitting);

}  // namespace tarnwick::model
