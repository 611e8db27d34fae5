#pragma once
// The publisher editor: the publisher's name.
#include "corvane/app/views/object_editor.h"

class QLineEdit;

namespace corvane {

class THxEditEntPublisher : public THxObjectEditor {
    Q_OBJECT
public:
    explicit THxEditEntPublisher(QWidget* owner);
    QLineEdit* edName;
};

}  // namespace corvane
