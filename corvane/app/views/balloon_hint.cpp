/*
 * Shows a small framed hint under a control and takes it away again. showAt fills the labels,
 * places the window, starts the display timer and begins watching the application's events. The
 * timer, the close button, an edit of the pointed field and a press elsewhere all end in hide(),
 * and hideEvent then undoes the watching. One balloon can therefore be shown again and again.
 */
#include "corvane/app/views/balloon_hint.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace corvane {

BalloonHint::BalloonHint(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("BalloonHint");
    // The keyboard stays with the dialog: the balloon only points.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 225));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    auto* layout = new QGridLayout(this);
    icon_ = new QLabel(this);
    header_ = new QLabel(this);
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    text_ = new QLabel(this);
    auto* close = new QToolButton(this);
    close->setText(QString::fromUtf8("×"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    layout->addWidget(icon_, 0, 0);
    layout->addWidget(header_, 0, 1);
    layout->addWidget(close, 0, 2);
    layout->addWidget(text_, 1, 1, 1, 2);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonHint::showAt(QWidget* control, const QString& text, int displayMs, int iconKind, const QString& header) {
    // SP_CustomBase stands for "no icon" here; kinds 0 and 1 and unknown numbers keep it, and the
    // icon label is hidden.
    QStyle::StandardPixmap pix = QStyle::SP_CustomBase;
    switch (iconKind) {
        case 2: pix = QStyle::SP_DesktopIcon; break;
        case 3: pix = QStyle::SP_MessageBoxCritical; break;
        case 4: pix = QStyle::SP_MessageBoxInformation; break;
        case 5: pix = QStyle::SP_MessageBoxQuestion; break;
        case 6: pix = QStyle::SP_MessageBoxWarning; break;
        default: break;
    }
    if (pix != QStyle::SP_CustomBase) {
        icon_->setPixmap(style()->standardIcon(pix).pixmap(24, 24));
        icon_->show();
    } else {
        icon_->hide();
    }
    header_->setText(header);
    text_->setText(text);
    // The size follows the texts just set, so this comes after them.
    adjustSize();
    // The balloon's top left corner goes to the middle of the control's lower edge: for a control
    // 200 wide and 24 high that is its point (100, 24), turned into screen coordinates. Without a
    // control it is the screen's origin.
    QPoint at = control ? control->mapToGlobal(QPoint(control->width() / 2, control->height())) : QPoint();
    move(at);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Mending the input ends the balloon.
        disconnect(edited_);
        // textEdited comes only from the user's typing, so a setText by the program leaves the
        // balloon up.
        edited_ = connect(edit, &QLineEdit::textEdited, this, &QWidget::hide);
    }
    // Installing the same filter again does not double it, so showAt may be called while the
    // balloon is visible.
    qApp->installEventFilter(this);
    show();
    raise();
    QApplication::beep();
    // Starting again restarts the full display time, also when an earlier showing was closed
    // before its time ran out.
    timer_->start(displayMs);
}

// Every way of hiding passes here, so the application filter is in place only while the balloon is
// shown.
void BalloonHint::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    disconnect(edited_);
    QFrame::hideEvent(event);
}

bool BalloonHint::eventFilter(QObject* watched, QEvent* event) {
    // Whatever the user does next in the dialog goes where it was meant and the balloon goes away,
    // as a tool tip does; only its own close button is its own.
    const auto type = event->type();
    if (isVisible() && (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)) {
        auto* w = qobject_cast<QWidget*>(watched);
        // An object that is not a widget counts as outside the balloon.
        if (!w || (w != this && !isAncestorOf(w))) hide();
    }
    // The base class does not consume the event, so it goes on to its target.
    return QFrame::eventFilter(watched, event);
}

QString BalloonHint::text() const { return text_->text(); }
QString BalloonHint::header() const { return header_->text(); }

}  // namespace corvane
