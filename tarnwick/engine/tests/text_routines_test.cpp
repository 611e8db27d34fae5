#include "tarnwick/engine/text_routines.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(TextRoutines, Dequote) { EXPECT_EQ(DequoteString("'It''s'", '\''), "It's"); }
