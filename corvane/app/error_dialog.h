#pragma once
// The error dialog: the message of an exception nobody handled, its stack
// trace on request, and a link that mails the packed log to the maker.
// Ctrl+Alt+T (and a button the user never sees) ends the program at once.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class TShowErrorDlg : public QDialog {
    Q_OBJECT
public:
    // logFile and settingsFile are what the report packs; killApp ends the program.
    TShowErrorDlg(QWidget* parent, std::string logFile, std::string settingsFile, std::function<void()> killApp);

    void setErrorText(const std::string& message);
    void setDetails(const std::vector<std::string>& lines);
    bool detailsShown() const { return detailsShown_; }

    // Packs the report (raises with the designed texts) and answers true when an archive was made.
    bool PackLog();
    // The mail link: packs the report and hands the mail to the desktop's mail program.
    void JvLabel1Click();
    void btnShowInfoClick();
    // Stands in for xdg-email in tests: receives the command line.
    std::function<bool(const std::vector<std::string>&)> mailRunner;
    const std::string& archivePath() const { return archivePath_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string logFile_;
    std::string settingsFile_;
    std::function<void()> killApp_;
    std::string errorText_;
    std::string archivePath_;
    bool detailsShown_ = false;
    QPlainTextEdit* edError_ = nullptr;
    QPlainTextEdit* memoError_ = nullptr;
    QLabel* mailLink_ = nullptr;
    QPushButton* btnShowInfo_ = nullptr;
};

}  // namespace corvane
