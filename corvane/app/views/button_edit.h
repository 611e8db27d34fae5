#pragma once
// A read-only text box with an ellipsis button at its right end.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace corvane {

class ButtonEdit : public QWidget {
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QToolButton* button() const { return button_; }

signals:
    void buttonClicked();

private:
    QLineEdit* edit_;
    QToolButton* button_;
};

}  // namespace corvane
