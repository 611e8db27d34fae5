/*
 * Puts a read-only line edit and a button side by side without gaps. The text changes only through
 * setText, and a click is passed on as buttonClicked for the owner to handle.
 */
#include "corvane/app/views/button_edit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace corvane {

ButtonEdit::ButtonEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setReadOnly(true);
    edit_->setBackgroundRole(QPalette::Button);
    button_ = new QToolButton(this);
    button_->setText("...");
    layout->addWidget(edit_);
    layout->addWidget(button_);
    // Focus given to the whole widget lands on the button, ready for the keyboard.
    setFocusProxy(button_);
    connect(button_, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
}

void ButtonEdit::setText(const QString& text) { edit_->setText(text); }
QString ButtonEdit::text() const { return edit_->text(); }

}  // namespace corvane
