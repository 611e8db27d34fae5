#pragma once
// The wait dialog of the worker thread: modal over the application, an info
// text, a Cancel button and nothing else (no progress, no elapsed time).
#include <QDialog>

class QLabel;
class QPushButton;

namespace corvane {

class ThreadSimpleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ThreadSimpleDialog(QWidget* parent);
    void setInfo(const QString& text);
    void setCancelVisible(bool visible);

signals:
    void cancelPressed();

protected:
    // Escape and the close box mean Cancel; the dialog closes only when its task ends.
    void reject() override;

private:
    QLabel* info_;
    QPushButton* cancel_;
};

}  // namespace corvane
