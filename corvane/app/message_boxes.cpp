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

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text,
                                            QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(icon, kProductTitle, QString(), buttons, parent);
    const QString plain = QString::fromStdString(text).replace("\r\n", "\n");
    if (plain.contains('\n')) {
        // Lines that do not break: the box's label takes the widest line's width.
        QStringList lines;
        for (const QString& line : plain.split('\n')) lines << line.toHtmlEscaped();
        box->setTextFormat(Qt::RichText);
        box->setText("<p style=\"white-space:pre\">" + lines.join("<br>") + "</p>");
    } else {
        box->setTextFormat(Qt::PlainText);
        box->setText(plain);
    }
    return box;
}

void installMessageBoxes(UserMessages& messages) {
    messages.setBoxes(
        [](const std::string& text, MessageIcon icon) {
            QMessageBox::Icon qtIcon = QMessageBox::Critical;
            if (icon == MessageIcon::Warning) qtIcon = QMessageBox::Warning;
            if (icon == MessageIcon::Information) qtIcon = QMessageBox::Information;
            if (icon == MessageIcon::Question) qtIcon = QMessageBox::Question;
            makeMessageBox(nullptr, qtIcon, text, QMessageBox::Ok)->exec();
        },
        [](const std::string& text) {
            return makeMessageBox(nullptr, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No)->exec() ==
                   QMessageBox::Yes;
        });
}

}  // namespace corvane
