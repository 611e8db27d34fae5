#pragma once
// The dialog that tells of a newer version of the program: the link to the
// maker's download page, the current and the new version, and the service's
// message in a read-only memo (shown only when there is one).
#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class THxAppNewVerDlg : public QDialog {
    Q_OBJECT
public:
    explicit THxAppNewVerDlg(QWidget* owner = nullptr);

    // Fills the dialog as ShowNewVersionDialog does: an empty message hides the memo,
    // an empty version hides the version line.
    void setContents(const std::string& message, const std::string& newVersion);
    static const char* downloadPage();

    QLabel* JvLabel2;
    QLabel* lbNewVer;
    QPlainTextEdit* MemoMsg;
    QPushButton* btnCancel;

    // Opens an address in the desktop's browser; tests replace it.
    std::function<void(const std::string& url)> urlOpener;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace corvane
