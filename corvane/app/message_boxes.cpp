#include "corvane/app/message_boxes.h"

#include "corvane/app/core/user_messages.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <memory>

namespace corvane {

bool installQtTranslations() {
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Russian), "qtbase", "_", folder)) return false;
    translator->setParent(QCoreApplication::instance());  // lives as long as the application
    return QCoreApplication::installTranslator(translator.release());
}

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
