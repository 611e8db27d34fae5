#pragma once
// The about box: product title and version, the author and three links
// (a mail to the author, the maker's site, the support feedback page).
#include <QDialog>

#include <functional>
#include <string>

class QLabel;

namespace corvane {

class THxAbout : public QDialog {
    Q_OBJECT
public:
    explicit THxAbout(QWidget* parent);

    // Where a link goes; tests replace the desktop's opener.
    std::function<void(const std::string& url)> openUrl;
    void JvLabel1Click();
    void JvLabel2Click();
    void JvLabel3Click();
    QString appNameText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void open(const std::string& url);
    QLabel* lbAppName_ = nullptr;
};

}  // namespace corvane
