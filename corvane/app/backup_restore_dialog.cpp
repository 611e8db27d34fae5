#include "corvane/app/backup_restore_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace corvane {

THxBackupRestoreDlg::THxBackupRestoreDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("THxBackupRestoreDlg");
    setWindowTitle("Оптимизация базы данных");
    lbMessage_ = new QLabel(this);
    lbMessage_->setObjectName("lbMessage");
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName("ProgressBar");
    progressBar_->setRange(0, 0);  // a running bar
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbMessage_);
    layout->addWidget(progressBar_);
    setMinimumSize(304, 68);
}

void THxBackupRestoreDlg::setStep(const QString& text) { lbMessage_->setText(text); }
QString THxBackupRestoreDlg::step() const { return lbMessage_->text(); }

void THxBackupRestoreDlg::showEvent(QShowEvent* event) {
    // A dialog border: fixed, so the window manager adds no resize handle.
    layout()->activate();
    setFixedSize(size().expandedTo(sizeHint()));
    QDialog::showEvent(event);
    // Centred on the main window, wherever the desktop would put a new window.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

}  // namespace corvane
