/*
 * Provides the shared frame of the record editors: a form, OK and Cancel, and balloon messages. A
 * derived constructor adds its rows through addRow or form; showEvent then fixes the size and
 * picks the first field for input. OK runs the number check, OnValidate and OnSave in that order,
 * and a failure at any step leaves the dialog open.
 */
#include "corvane/app/views/object_editor.h"

#include "corvane/app/views/balloon_hint.h"
#include "corvane/app/views/number_edit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

THxObjectEditor::THxObjectEditor(QWidget* owner) : QDialog(owner) {
    resize(454, 235);
    auto* layout = new QVBoxLayout(this);
    form_ = new QFormLayout;
    form_->setRowWrapPolicy(QFormLayout::WrapAllRows);
    layout->addLayout(form_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QString::fromUtf8("ОК"), this);
    btnOk->setObjectName("btnOk");
    // OK is the default button, and Cancel's autoDefault is off, so focusing Cancel does not make
    // it the button that Enter presses.
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);
    btnCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &THxObjectEditor::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &THxObjectEditor::btnCancelClick);
}

// The buddy link lets a mnemonic in the label move the focus to the field. The label is returned
// for callers that need to change it later.
QLabel* THxObjectEditor::addRow(const QString& label, QWidget* field) {
    auto* l = new QLabel(label, this);
    l->setBuddy(field);
    form_->addRow(l, field);
    return l;
}

namespace {

bool takesInput(const QWidget& w) {
    // Tab focus is required, so a control that takes focus by click alone is not chosen as the
    // starting field.
    if (!(w.focusPolicy() & Qt::TabFocus) || !w.isEnabled()) return false;
    if (const auto* e = qobject_cast<const QLineEdit*>(&w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(&w)) return !e->isReadOnly();
    return true;
}

}  // namespace

void THxObjectEditor::showEvent(QShowEvent* event) {
    // A fixed dialog, never smaller than its fields need: a resizable one gets the window
    // manager's resize handle under its buttons.
    if (layout()) layout()->activate();
    // The size is fixed on show, after the derived constructor has added its rows. A derived
    // resize survives unless the contents need more room.
    setFixedSize(size().expandedTo(sizeHint()));
    QDialog::showEvent(event);
    for (int row = 0; row < form_->rowCount(); ++row) {
        QLayoutItem* item = form_->itemAt(row, QFormLayout::FieldRole);
        // A row added as a single widget, like cbStatus in the supplier editor, spans both
        // columns.
        if (!item) item = form_->itemAt(row, QFormLayout::SpanningRole);
        QWidget* field = item ? item->widget() : nullptr;
        // isVisibleTo asks whether the field would show along with the dialog, so hidden rows are
        // passed over.
        if (!field || !field->isVisibleTo(this)) continue;
        // A composite field (an edit with its button) takes the focus in its edit.
        QList<QWidget*> candidates{field};
        // The field itself is tried before its children, so a plain edit is found at once.
        candidates += field->findChildren<QWidget*>();
        for (QWidget* w : candidates)
            if (w->isVisibleTo(this) && takesInput(*w)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
}

void THxObjectEditor::btnOkClick() {
    // Clearing first means that balloonText afterwards reports this attempt and not an earlier
    // one.
    lastBalloon_.clear();
    // A number field holding letters is refused, not stored as what is left of it.
    for (NumberEdit* e : findChildren<NumberEdit*>())
        if (e->isVisibleTo(this) && e->isEnabled() && !e->acceptable()) {
            warn(e, e->refusal().isEmpty() ? QString::fromUtf8("Введите число!") : e->refusal());
            return;
        }
    // A callback that is not set counts as success. Saving comes after validation, so OnSave is
    // not run for input that OnValidate rejected.
    if (OnValidate && !OnValidate(*this)) return;
    if (OnSave && !OnSave()) return;
    accept();
}

void THxObjectEditor::ShowBalloon(QWidget* control, const QString& text, int displayMs, int iconKind,
                                  const QString& header) {
    // The balloon is made on first use and then reused, so a new message takes the place of the
    // previous one.
    if (!balloon_) balloon_ = new BalloonHint(this);
    lastBalloon_ = text;
    balloon_->showAt(control, text, displayMs, iconKind, header);
}

void THxObjectEditor::warn(QWidget* control, const QString& text) {
    ShowBalloon(control, text, 8000, 6, QString::fromUtf8("Ошибка"));
    if (control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

}  // namespace corvane
