/*
 * Builds a modal wait dialog that turns a button click, Escape or a close request into one
 * cancelPressed signal and leaves the closing to its owner.
 */
#include "corvane/app/thread_simple_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

ThreadSimpleDialog::ThreadSimpleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ThreadSimpleDialog");
    setWindowTitle("Корвейн.Велмар©");
    setWindowModality(Qt::ApplicationModal);
    // CustomizeWindowHint drops the default title bar buttons, so only the title and minimise
    // remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    info_ = new QLabel(this);
    info_->setMinimumWidth(300);
    info_->setAlignment(Qt::AlignCenter);
    cancel_ = new QPushButton("Отмена", this);
    cancel_->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &ThreadSimpleDialog::cancelPressed);
}

void ThreadSimpleDialog::setInfo(const QString& text) { info_->setText(text); }

void ThreadSimpleDialog::setCancelVisible(bool visible) {
    cancel_->setVisible(visible);
    cancel_->setEnabled(visible);
}

// QDialog::reject is deliberately not called, since it would hide the dialog; with the button
// hidden, Escape does nothing at all.
void ThreadSimpleDialog::reject() {
    if (cancel_->isVisible()) emit cancelPressed();
}

}  // namespace corvane
