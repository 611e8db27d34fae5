#include "tarnwick/CASE/case_editor.h"

#include <gtest/gtest.h>

using namespace tarnwick::model;

TEST(ModelFile, NewDocumentSavesItsDefaults) {
    TCaseEditor editor;
    RecordWriter w;
    editor.Document().Save(w);
    TCaseEditor again;
    again.LoadFromBytes(w.data());
    EXPECT_EQ(again.Document().HandleCounter, 103 + 0);
}
