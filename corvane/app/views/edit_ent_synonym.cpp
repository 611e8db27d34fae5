/*
 * Builds a dialog that pairs a publisher with a synonym of at most 128 characters. The publisher
 * is held as an id and a name besides the text shown in bePublisher.
 */
#include "corvane/app/views/edit_ent_synonym.h"

#include "corvane/app/views/button_edit.h"

#include <QLineEdit>

namespace corvane {

THxEditEntSynonym::THxEditEntSynonym(QWidget* owner) : THxObjectEditor(owner) {
    setWindowTitle(QString::fromUtf8("Синоним"));
    setMinimumSize(420, 183);
    resize(412, 183);
    bePublisher = new ButtonEdit(this);
    bePublisher->setObjectName("bePublisher");
    edSynonym = new QLineEdit(this);
    edSynonym->setObjectName("edSynonym");
    edSynonym->setMaxLength(128);
    addRow(QString::fromUtf8("Издательство"), bePublisher);
    addRow(QString::fromUtf8("Синоним"), edSynonym);
}

// Change the publisher through here, since assigning publisherId alone would leave the previous
// name on show.
void THxEditEntSynonym::setPublisher(int id, const QString& name) {
    publisherId = id;
    publisherName = name;
    bePublisher->setText(name);
}

}  // namespace corvane
