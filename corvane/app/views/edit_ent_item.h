#pragma once
// The order editor of the catalogue: what is ordered, and how many copies.
#include "corvane/app/views/object_editor.h"

class QPlainTextEdit;
class QSpinBox;

namespace corvane {

class THxEditEntItem : public THxObjectEditor {
    Q_OBJECT
public:
    explicit THxEditEntItem(QWidget* owner);
    QPlainTextEdit* MemoInfo;
    QSpinBox* edCount;
};

}  // namespace corvane
