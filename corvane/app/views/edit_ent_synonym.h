#pragma once
// The synonym editor: the publisher (chosen from the publishers' list) and the synonym.
#include "corvane/app/views/object_editor.h"

class QLineEdit;

namespace corvane {

class ButtonEdit;

class THxEditEntSynonym : public THxObjectEditor {
    Q_OBJECT
public:
    explicit THxEditEntSynonym(QWidget* owner);
    ButtonEdit* bePublisher;
    QLineEdit* edSynonym;
    int publisherId = 0;
    QString publisherName;
    void setPublisher(int id, const QString& name);
};

}  // namespace corvane
