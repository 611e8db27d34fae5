#include "corvane/app/core/ini_file.h"
#include <gtest/gtest.h>
TEST(IniFile, Placeholder) { SUCCEED(); }
