#pragma once
// The base of the record editors: OK runs the validation callback the view
// manager installed and closes only when it accepts; Cancel closes without
// it. A failed check shows a balloon at the control and keeps the dialog open.
#include <QDialog>

#include <functional>

class QPushButton;
class QFormLayout;
class QLabel;

namespace corvane {

class BalloonHint;

class THxObjectEditor : public QDialog {
    Q_OBJECT
public:
    using Validate = std::function<bool(THxObjectEditor&)>;
    // Writes what the editor holds; false when the database refused it (the
    // failure has been reported) so the editor stays open with the user's input.
    using Save = std::function<bool()>;

    explicit THxObjectEditor(QWidget* owner);

    Validate OnValidate;
    Save OnSave;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void ShowBalloon(QWidget* control, const QString& text, int displayMs, int iconKind, const QString& header);
    // The way every check reports: 8 s, warning icon, header "Ошибка", focus to the control.
    void warn(QWidget* control, const QString& text);
    // The text of the last balloon shown ("" when none).
    QString balloonText() const { return lastBalloon_; }

    void btnOkClick();
    void btnCancelClick() { reject(); }

protected:
    // The editor opens with the focus in its first field the user can change.
    void showEvent(QShowEvent* event) override;
    QFormLayout* form() const { return form_; }
    QLabel* addRow(const QString& label, QWidget* field);

private:
    QFormLayout* form_;
    BalloonHint* balloon_ = nullptr;
    QString lastBalloon_;
};

}  // namespace corvane
