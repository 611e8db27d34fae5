#pragma once
// The printed grid's geometry: column widths fitted to the page so that no
// value is cut (a column is at least as wide as its widest word; where the
// words of all columns are wider than the page, the grid is printed smaller),
// and cells that wrap their text and tell their height, so a row grows to fit
// its texts.
#include <QColor>
#include <QFont>
#include <QStringList>

#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QPointF;
class QTextLayout;

namespace corvane {

struct PrintRow {
    QStringList texts;
    std::vector<bool> right;  // right-aligned cells
    QColor colour;            // the row's background; invalid: none
};

struct PrintTable {
    QStringList titles;
    std::vector<PrintRow> rows;
};

// The columns' widths in device pixels at the fonts' own size, and the scale the page is
// printed at: below 1 when the grid's words do not fit the page width otherwise (the whole
// grid is then printed smaller, as a grid fitted to the page is).
struct PrintColumns {
    std::vector<double> widths;
    double scale = 1;
};

// pad is the room on each side of a text.
PrintColumns printColumnWidths(const PrintTable& table, const QFont& font, const QFont& titleFont, QPaintDevice& device,
                               double pageWidth, double pad);

// One cell's text laid out in a width: wrapped between words, inside a word only where it is wider than the cell.
class CellLayout {
public:
    CellLayout(const QString& text, const QFont& font, QPaintDevice& device, double width, bool alignRight);
    ~CellLayout();
    CellLayout(CellLayout&&) noexcept;
    CellLayout& operator=(CellLayout&&) noexcept;

    double height() const { return height_; }
    void draw(QPainter& painter, const QPointF& topLeft) const;

private:
    std::unique_ptr<QTextLayout> layout_;
    double height_ = 0;
};

}  // namespace corvane
