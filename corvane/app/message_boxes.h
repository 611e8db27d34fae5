#pragma once
// Message boxes of the program, captioned with the product title.
#include <QMessageBox>

#include <memory>
#include <string>

namespace corvane {

// A box with the product title; a text of several lines keeps each line
// whole (the box grows wide enough), so a long question never wraps in the
// middle of a sentence.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text,
                                            QMessageBox::StandardButtons buttons);

class UserMessages;

void installMessageBoxes(UserMessages& messages);

// Qt's own texts (Yes/No/Cancel/OK, the input dialogs) in Russian from Qt's
// translations (Debian's qt6-translations-l10n); false when they are missing.
bool installQtTranslations();

}  // namespace corvane
