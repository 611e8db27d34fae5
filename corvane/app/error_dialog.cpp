/*
 * Shows an error message in a short window that unfolds to reveal details and a mail link. The
 * caller sets the message and details and then shows the dialog; showEvent() copies the message in
 * and folds the window. Following the link packs the log and settings into an archive, builds a
 * mail command around it and hands that to mailRunner, or to the desktop when none is set.
 */
#include "corvane/app/error_dialog.h"

#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/error_report.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/core/version_text.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace corvane {

namespace {

// The layout uses fixed coordinates. The short height ends below the message, which reaches 75;
// the long one leaves room for the details, down to 364, and the link, down to 392.
constexpr int kShortHeight = 101;
constexpr int kLongHeight = 400;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TShowErrorDlg::TShowErrorDlg(QWidget* parent, std::string logFile, std::string settingsFile,
                             std::function<void()> killApp)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logFile_(std::move(logFile)), settingsFile_(std::move(settingsFile)), killApp_(std::move(killApp)) {
    setObjectName("TShowErrorDlg");
    setWindowTitle("Ошибка");
    setFixedWidth(525);

    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    image->setGeometry(8, 8, 48, 48);

    edError_ = new QPlainTextEdit(this);
    edError_->setObjectName("edError");
    edError_->setReadOnly(true);
    edError_->setFrameShape(QFrame::NoFrame);
    // The buttons as wide as their longest caption; the message takes what is left.
    const int buttonWidth = [this] {
        // 75 is the smallest width. A probe button per caption measures what the current style and
        // font need, so switching the caption later does not clip it. Each probe is destroyed at
        // the end of its turn and leaves no child behind.
        int w = 75;
        for (const char* caption : {"Закрыть", "Подробно >>", "Скрыть <<"}) {
            QPushButton probe(caption, this);
            w = std::max(w, probe.sizeHint().width());
        }
        return w;
    }();
    const int buttonLeft = 525 - 7 - buttonWidth;
    // With the smallest button width of 75, buttonLeft is 443 and the message is 372 wide, which
    // leaves a gap of 7 before the buttons.
    edError_->setGeometry(64, 8, buttonLeft - 7 - 64, 67);
    edError_->viewport()->setAutoFillBackground(false);

    auto* btnClose = new QPushButton("Закрыть", this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    btnClose->setGeometry(buttonLeft, 8, buttonWidth, 25);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    btnShowInfo_ = new QPushButton("Подробно >>", this);
    btnShowInfo_->setObjectName("btnShowInfo");
    btnShowInfo_->setGeometry(buttonLeft, 40, buttonWidth, 25);
    connect(btnShowInfo_, &QPushButton::clicked, this, [this] { btnShowInfoClick(); });

    memoError_ = new QPlainTextEdit(this);
    memoError_->setObjectName("MemoError");
    memoError_->setReadOnly(true);
    memoError_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoError_->setGeometry(8, 84, 509, 280);

    mailLink_ = new QLabel("<a href=\"mail\" style=\"color:blue\">Отправить сообщение об ошибке по электронной почте</a>", this);
    mailLink_->setObjectName("JvLabel1");
    mailLink_->setCursor(Qt::PointingHandCursor);
    mailLink_->setGeometry(8, 372, 400, 20);
    mailLink_->hide();
    // Exceptions of the report go on to the application's handler, which shows a new dialog.
    connect(mailLink_, &QLabel::linkActivated, this, [this] { JvLabel1Click(); });

    auto* btnKillApp = new QPushButton("STOP", this);
    btnKillApp->setObjectName("btnKillApp");
    btnKillApp->setToolTip("Завершить программу");
    // Placed outside the window and hidden, the button can still be triggered from code through
    // its object name.
    btnKillApp->setGeometry(-200, -200, 75, 25);
    btnKillApp->hide();
    connect(btnKillApp, &QPushButton::clicked, this, [this] {
        // The dialog is closed before the callback runs, so its modal loop is already told to end
        // when the program is being stopped.
        reject();
        if (killApp_) killApp_();
    });

    auto* kill = new QAction(this);
    kill->setObjectName("Action1");
    kill->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    // The shortcut works while this dialog is the active window; adding the action to the dialog
    // is what makes it listen.
    kill->setShortcutContext(Qt::WindowShortcut);
    addAction(kill);
    connect(kill, &QAction::triggered, this, [this] {
        reject();
        if (killApp_) killApp_();
    });
}

// The text is just stored; showEvent() puts it on screen, so a call made while the dialog is
// visible has no effect until the next show.
void TShowErrorDlg::setErrorText(const std::string& message) { errorText_ = message; }

void TShowErrorDlg::setDetails(const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& l : lines) list << q(l);
    memoError_->setPlainText(list.join('\n'));
}

// Restores the folded state whenever the dialog is shown, so a reused dialog does not open with
// the details left unfolded. The height is set before the move because the centring over the
// parent uses the current size.
void TShowErrorDlg::showEvent(QShowEvent* event) {
    detailsShown_ = false;
    setFixedHeight(kShortHeight);
    // The short form shows no sliver of the details below the message.
    memoError_->hide();
    mailLink_->hide();
    btnShowInfo_->setText("Подробно >>");
    edError_->setPlainText(q(errorText_));
    setWindowTitle(kProductTitle);
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TShowErrorDlg::btnShowInfoClick() {
    detailsShown_ = !detailsShown_;
    setFixedHeight(detailsShown_ ? kLongHeight : kShortHeight);
    btnShowInfo_->setText(detailsShown_ ? "Скрыть <<" : "Подробно >>");
    memoError_->setVisible(detailsShown_);
    // The link follows the details, so a report can be mailed once the user has unfolded them.
    mailLink_->setVisible(detailsShown_);
}

bool TShowErrorDlg::PackLog() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back even when packLog() raises. In that case archivePath_
    // keeps its earlier value.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    archivePath_ = ErrorReport::packLog(logFile_, settingsFile_);
    return true;
}

void TShowErrorDlg::JvLabel1Click() {
    const std::string body = ErrorReport::mailBody(formatDate(nowLocal()), fileVersionString(),
                                                   memoError_->toPlainText().toStdString());
    // If packing raises, the function is left here and no mail is opened. The body carries the
    // date, the version and the text of the details box.
    const std::string attachment = PackLog() ? archivePath_ : std::string();
    const auto command = ErrorReport::mailCommand("Корвейн.Велмар© error log", body, attachment);
    // A missing or refusing mail program is its own failure; nothing else happens.
    if (mailRunner) mailRunner(command);
    else ErrorReport::openMail(command);
}

}  // namespace corvane
