/*
 * Declares a dialog whose edits are public members, made by its constructor; OK, Cancel, the
 * callbacks and the refusal balloons come from the base class.
 */
#pragma once
// The wanted-title editor.
#include "corvane/app/views/object_editor.h"

class QLineEdit;

namespace corvane {

class NumberEdit;

class THxEditEntOrder : public THxObjectEditor {
    Q_OBJECT
public:
    explicit THxEditEntOrder(QWidget* owner);
    NumberEdit* edNum;
    QLineEdit* edName;
    QLineEdit* edAuthor;
    QLineEdit* edPublisher;
    NumberEdit* edYear;
    NumberEdit* edCount;
    QLineEdit* edQuery;
    QLineEdit* edCover;
    QLineEdit* edISBN;
};

}  // namespace corvane
