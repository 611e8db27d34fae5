#pragma once
// A fresh folder for one test, removed with everything in it at the end.
#include "fbapi/testing/temp_folder.h"

namespace corvane::testing {

using fbapi::testing::readFile;
using fbapi::testing::TempFolder;
using fbapi::testing::writeFile;

}  // namespace corvane::testing
