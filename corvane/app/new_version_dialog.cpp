/*
 * Shows that a newer version exists, with a download link, a version line and an optional message.
 * The constructor builds all the widgets with the memo hidden; setContents() then fills them,
 * hides what is empty and fits the height. The place on the screen is worked out in showEvent(),
 * when the final size is known.
 */
#include "corvane/app/new_version_dialog.h"

#include "corvane/app/core/error_report.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/core/version_text.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

THxAppNewVerDlg::THxAppNewVerDlg(QWidget* owner) : QDialog(owner) {
    setObjectName("THxAppNewVerDlg");
    setWindowTitle(QString::fromUtf8(kProductTitle));
    JvLabel2 = new QLabel(QString("<a href=\"%1\" style=\"color:blue\">%2</a>")
                              .arg(QString::fromUtf8(downloadPage()).toHtmlEscaped(),
                                   QString::fromUtf8("Доступно обновление на сайте для скачивания")),
                          this);
    JvLabel2->setObjectName("JvLabel2");
    JvLabel2->setCursor(Qt::PointingHandCursor);
    JvLabel2->setToolTip(QString::fromUtf8(downloadPage()));
    // The label does not open links itself, it only signals the click; a set urlOpener takes the
    // address, else the desktop does.
    connect(JvLabel2, &QLabel::linkActivated, this, [this](const QString& url) {
        if (urlOpener)
            urlOpener(url.toStdString());
        else
            QDesktopServices::openUrl(QUrl(url));
    });
    lbNewVer = new QLabel(this);
    lbNewVer->setObjectName("lbNewVer");
    MemoMsg = new QPlainTextEdit(this);
    MemoMsg->setObjectName("MemoMsg");
    MemoMsg->setReadOnly(true);
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->hide();
    btnCancel = new QPushButton(QString::fromUtf8("Закрыть"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);  // Escape does the same
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(JvLabel2);
    layout->addWidget(lbNewVer);
    // The stretch of 1 gives the memo the spare height, so the two labels and the button keep
    // theirs.
    layout->addWidget(MemoMsg, 1);
    layout->addLayout(buttons);
    resize(440, 80);
}

// The static string keeps the returned pointer valid for the rest of the program; a local one
// would leave it dangling.
const char* THxAppNewVerDlg::downloadPage() {
    static const std::string page = std::string(kMakerSite) + "/download";
    return page.c_str();
}

// Can be called again: an empty message also clears the memo's old text, and each part is shown or
// hidden anew.
void THxAppNewVerDlg::setContents(const std::string& message, const std::string& newVersion) {
    const bool withMessage = !message.empty();
    MemoMsg->setPlainText(withMessage ? QString::fromStdString(message) : QString());
    MemoMsg->setVisible(withMessage);
    if (newVersion.empty()) {
        lbNewVer->hide();
    } else {
        lbNewVer->setText(QString::fromStdString("Текущая версия: " + fileVersionString() +
                                                 "   Новая версия: " + newVersion));
        lbNewVer->show();
    }
    // 200 pixels high with the message, 80 without; never so low that a line is cut.
    layout()->activate();
    // The width stays as it is. With a message and a minimum height of 230 the dialog becomes 230
    // high, with a minimum of 150 it becomes 200. The layout is activated first so that the hint
    // counts the parts just shown or hidden.
    resize(width(), std::max(withMessage ? 200 : 80, minimumSizeHint().height()));
}

void THxAppNewVerDlg::showEvent(QShowEvent* event) {
    // Centred on its owner, else on the screen.
    const QRect around = parentWidget() ? parentWidget()->frameGeometry() : screen()->availableGeometry();
    // Subtracting the dialog's own middle turns the wanted centre into a top left corner.
    move(around.center() - rect().center());
    QDialog::showEvent(event);
}

}  // namespace corvane
