#pragma once
// Compares a document rectangle edge by edge, for the editor tests.
#include "tarnwick/CASE/model_stream.h"

#include <gtest/gtest.h>

namespace tarnwick::model::testing {

inline void ExpectRect(const TDocRect& got, const TDocRect& want) {
    EXPECT_NEAR(got.left, want.left, 1e-6);
    EXPECT_NEAR(got.top, want.top, 1e-6);
    EXPECT_NEAR(got.right, want.right, 1e-6);
    EXPECT_NEAR(got.bottom, want.bottom, 1e-6);
}

}  // namespace tarnwick::model::testing
