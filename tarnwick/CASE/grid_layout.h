#pragma once
// Places a number of equal boxes in a grid whose overall shape is near a document's aspect (so a
// large model fills a square document instead of growing one ever-taller block of columns), and
// says how large the document must be to hold every box.
#include "tarnwick/CASE/model_stream.h"

#include <cstdint>
#include <utility>

namespace tarnwick::model {

class GridLayout {
public:
    static constexpr double kMargin = 40, kBoxWidth = 220, kBoxHeight = 280, kPitchX = 260, kPitchY = 320;

    // `aspect`: the document's width divided by its height.
    GridLayout(int count, double aspect);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    // The box of slot 0, 1, ... (row by row).
    TDocRect Box(int slot) const;
    // The document size that holds every box with the margin around it, never below the given one.
    std::pair<std::int32_t, std::int32_t> DocumentSize(std::int32_t width, std::int32_t height) const;

private:
    int columns_ = 1, rows_ = 0;
};

}  // namespace tarnwick::model
