#pragma once
// The window of a database optimisation the user asked for: the current
// step and a running bar, centred on the main window; the end of the run
// closes it.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace corvane {

class THxBackupRestoreDlg : public QDialog {
    Q_OBJECT
public:
    explicit THxBackupRestoreDlg(QWidget* owner);

    void setStep(const QString& text);
    QString step() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lbMessage_;
    QProgressBar* progressBar_;
};

}  // namespace corvane
