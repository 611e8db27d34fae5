/*
 * Shows a small fixed-size about box with the version and three links. The constructor builds the
 * widgets and connects each link to its click handler; the handlers choose an address and hand it
 * to open, the one place where it leaves the program. The version text is filled in when the
 * dialog is shown, not when it is built.
 */
#include "corvane/app/about_dialog.h"

#include "corvane/app/core/error_report.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/core/version_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace corvane {

namespace {

// The "#" target is only there to make the text a link: the label reports the click through
// linkActivated and the handler supplies the real address. The parent owns the label.
QLabel* link(QWidget* parent, const char* name, const QString& caption, int y) {
    auto* label = new QLabel("<a href=\"#\" style=\"color:blue\">" + caption.toHtmlEscaped() + "</a>", parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->setGeometry(56, y, 240, 16);
    return label;
}

}  // namespace

THxAbout::THxAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("THxAbout");
    setWindowTitle("О программе");
    setFixedSize(301, 156);

    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    image->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    image->setGeometry(12, 12, 32, 32);

    lbAppName_ = new QLabel(this);
    lbAppName_->setObjectName("lbAppName");
    lbAppName_->setGeometry(56, 12, 240, 16);
    auto* author = new QLabel("Автор: команда Велмар", this);
    author->setObjectName("Label1");
    author->setGeometry(56, 34, 240, 16);

    connect(link(this, "JvLabel1", kAuthorAddress, 56), &QLabel::linkActivated, this, [this] { JvLabel1Click(); });
    connect(link(this, "JvLabel2", kMakerSite, 76), &QLabel::linkActivated, this, [this] { JvLabel2Click(); });
    connect(link(this, "JvLabel3", "Написать в службу поддержки", 96), &QLabel::linkActivated, this,
            [this] { JvLabel3Click(); });

    auto* ok = new QPushButton("Закрыть", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    ok->setGeometry(113, 124, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void THxAbout::showEvent(QShowEvent* event) {
    lbAppName_->setText(appNameText());
    // Centres the box on its parent. Half of 301 by 156 is (150, 77), so a parent centred at (800,
    // 500) puts the corner at (650, 423).
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

QString THxAbout::appNameText() const {
    return QString::fromStdString("Корвейн.Велмар© v." + fileVersionString());
}

void THxAbout::open(const std::string& url) {
    // The desktop's answer is not ours to report.
    if (openUrl) openUrl(url);
    else QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void THxAbout::JvLabel1Click() {
    // Encoded because a space or an "&" in the title would otherwise break the mailto query.
    const QByteArray subject = QUrl::toPercentEncoding(kProductTitle);
    open(std::string("mailto:") + kAuthorAddress + "?subject=" + subject.toStdString());
}

void THxAbout::JvLabel2Click() { open(kMakerSite); }

void THxAbout::JvLabel3Click() { open(kFeedbackPage); }

}  // namespace corvane
