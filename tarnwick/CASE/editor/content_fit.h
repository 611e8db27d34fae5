#pragma once
// Sizes a table or a view to its content with the fonts' measures: the rectangles ShortView gives
// every table and view when it changes.
#include "tarnwick/CASE/case_editor.h"

namespace tarnwick::model {

class TCaseTable;
class TCaseView;

// The table's left and top (rounded to whole units) with the width and height its caption and,
// outside ShortView, its field rows need, measured at scale 1. `keyImages`: the host gave key icons.
TDocRect FitTableToContent(TCaseEditor& editor, TCaseTable& table, bool keyImages);
// The view's left and top with the size its caption and body lines need at the editor's scale.
TDocRect FitViewToContent(TCaseEditor& editor, TCaseView& view);

// Fills the editor's ContentFitter with the two fits above; called again when the key icons change.
void InstallContentFitter(TCaseEditor& editor, bool keyImages = false);

}  // namespace tarnwick::model
