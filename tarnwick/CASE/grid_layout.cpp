/*
 * Computes a grid of equal boxes, filled row by row, and the document size that holds it.
 */
#include "tarnwick/CASE/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::model {

GridLayout::GridLayout(int count, double aspect) {
    count = std::max(0, count);
    // Written as a negated test so that NaN also falls back to 1.
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    // columns x pitchX : rows x pitchY ~ aspect, with rows ~ count / columns
    const double columns = std::round(std::sqrt(count * aspect * kPitchY / kPitchX));
    // For 100 boxes at aspect 1 the root is about 11.09, giving 11 columns and 10 rows. No boxes
    // give 1 column and 0 rows.
    columns_ = static_cast<int>(std::clamp(columns, 1.0, static_cast<double>(std::max(1, count))));
    rows_ = (count + columns_ - 1) / columns_;
}

TDocRect GridLayout::Box(int slot) const {
    const double left = kMargin + (slot % columns_) * kPitchX, top = kMargin + (slot / columns_) * kPitchY;
    return {left, top, left + kBoxWidth, top + kBoxHeight};
}

std::pair<std::int32_t, std::int32_t> GridLayout::DocumentSize(std::int32_t width, std::int32_t height) const {
    if (rows_ == 0) return {width, height};
    // With 11 columns: 40 + 2600 + 220 + 40 = 2900.
    const double right = kMargin + (columns_ - 1) * kPitchX + kBoxWidth + kMargin;
    const double bottom = kMargin + (rows_ - 1) * kPitchY + kBoxHeight + kMargin;
    return {std::max(width, static_cast<std::int32_t>(std::ceil(right))),
            std::max(height, static_cast<std::int32_t>(std::ceil(bottom)))};
}

}  // namespace tarnwick::model
