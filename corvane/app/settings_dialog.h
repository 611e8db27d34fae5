#pragma once
// The settings dialog "Параметры": five pages (general, network proxy, result
// colours, the update-service account, database optimisation). It shows the
// stored values, checks every field before writing any, writes them with
// "Применить" (the main window writes the same on OK), and tests the
// update-service account, which also fetches the service's daily update time.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace corvane {

class AppModule;

class THxAppParamsDlg : public QDialog {
    Q_OBJECT
public:
    // Answers true when the account works; answer: the service's last answer, value: the named value,
    // reason: why a request got no answer at all (the transport's reason).
    using ServiceTest =
        std::function<bool(const std::string& host, const std::string& user, const std::string& password,
                           std::string& answer, std::string& value, std::string& reason)>;

    THxAppParamsDlg(QWidget* parent, AppModule& module, std::string serviceHost, std::string programFile);

    ServiceTest testService;  // runs off the dialog's thread
    std::function<void()> cancelServiceTest;  // any thread: the running test stops at its next check
    std::function<void(const std::string& time)> setAutoUpdateTime;  // re-arms the daily update alarm

    // The first-run form: the pages "Общие" and "Цвета" hidden, "Удаленный сервис" shown, centred on the desktop.
    void setFirstRun();

    // Every field checked; on a fault the message and the field, and false.
    bool validate(std::string& message, QWidget*& field) const;
    // Writes every setting in the designed order (nothing unless validate passed).
    bool writeSettings();

    void btnTestConnectClick();
    void btnOkClick();
    bool btnApplyClick();
    void btnRestoreClick();

    QTabWidget* pages() const { return pageControl_; }
    std::int64_t colour(int i) const { return colours_[static_cast<std::size_t>(i)]; }
    void setColour(int i, std::int64_t value);
    bool serviceChanged() const { return serviceChanged_; }
    bool serviceTested() const { return serviceTested_; }
    int testsRun() const { return testsRun_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void focusFirstField();
    void buildMainPage();
    void buildNetPage();
    void buildColoursPage();
    void buildServicePage();
    void buildDatabasePage();
    void loadSettings();
    void serviceFieldChanged();
    bool passwordsMatch();
    void runServiceTest();
    void writeProxy();
    void updateProxyEdits();
    void updateOptimizationEdits();

    AppModule& module_;
    std::string serviceHost_;
    std::string autoStartPath_;
    bool autoStartFound_ = false;
    bool serviceChanged_ = false;
    bool serviceTested_ = false;
    bool loading_ = false;
    int testsRun_ = 0;
    std::string shownHost_, shownUser_, shownPassword_;
    std::array<std::int64_t, 5> colours_{};

    QTabWidget* pageControl_ = nullptr;
    QCheckBox* cbDeleteOldLogFiles_ = nullptr;
    QSpinBox* edDaysForDelFiles_ = nullptr;
    QSpinBox* edMinCounError_ = nullptr;
    QCheckBox* cbAutoStartApp_ = nullptr;
    QCheckBox* cbChecOnStartApp_ = nullptr;
    QCheckBox* cbAutoCheckNewVersion_ = nullptr;
    QCheckBox* cbSortedWarning_ = nullptr;
    QComboBox* cbProxy_ = nullptr;
    QCheckBox* cbUseProxy_ = nullptr;
    QLineEdit* edProxyHost_ = nullptr;
    QLineEdit* edProxyPort_ = nullptr;
    QLineEdit* edProxyUser_ = nullptr;
    QLineEdit* edProxyPass_ = nullptr;
    std::array<QToolButton*, 5> colourButtons_{};
    QLineEdit* edServiceName_ = nullptr;
    QLineEdit* edServiceUser_ = nullptr;
    QLineEdit* edServicePass_ = nullptr;
    QLineEdit* edServicePass1_ = nullptr;
    QLineEdit* tedtAutoStartTime_ = nullptr;
    QCheckBox* cbAutoOptimizeDB_ = nullptr;
    QSpinBox* edNumUpdates_ = nullptr;
    QLabel* lbNumUpdates_ = nullptr;
};

}  // namespace corvane
