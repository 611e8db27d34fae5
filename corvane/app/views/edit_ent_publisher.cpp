/*
 * Builds a one-field dialog for a name of at most 128 characters; the buttons, validation and
 * saving come from the base class.
 */
#include "corvane/app/views/edit_ent_publisher.h"

#include <QLineEdit>

namespace corvane {

THxEditEntPublisher::THxEditEntPublisher(QWidget* owner) : THxObjectEditor(owner) {
    setWindowTitle(QString::fromUtf8("Издательство"));
    setMinimumSize(420, 126);
    resize(412, 126);
    edName = new QLineEdit(this);
    edName->setObjectName("edName");
    edName->setMaxLength(128);
    addRow(QString::fromUtf8("Название"), edName);
}

}  // namespace corvane
