#include "corvane/app/message_boxes.h"

#include "corvane/app/core/user_messages.h"

#include <QMessageBox>

namespace corvane {

void installMessageBoxes(UserMessages& messages) {
    messages.setBoxes(
        [](const std::string& text, MessageIcon icon) {
            QMessageBox::Icon qtIcon = QMessageBox::Critical;
            if (icon == MessageIcon::Warning) qtIcon = QMessageBox::Warning;
            if (icon == MessageIcon::Information) qtIcon = QMessageBox::Information;
            if (icon == MessageIcon::Question) qtIcon = QMessageBox::Question;
            QMessageBox box(qtIcon, kProductTitle, QString::fromStdString(text), QMessageBox::Ok);
            box.exec();
        },
        [](const std::string& text) {
            return QMessageBox::question(nullptr, kProductTitle, QString::fromStdString(text),
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        });
}

}  // namespace corvane
