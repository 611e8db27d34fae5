#pragma once
// Message boxes of the program, captioned with the product title.
namespace corvane {

class UserMessages;

void installMessageBoxes(UserMessages& messages);

// Qt's own texts (Yes/No/Cancel/OK, the input dialogs) in Russian from Qt's
// translations (Debian's qt6-translations-l10n); false when they are missing.
bool installQtTranslations();

}  // namespace corvane
