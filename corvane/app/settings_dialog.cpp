/*
 * Builds the settings dialog's five pages and moves values between their widgets and the program's
 * settings. loadSettings() fills the widgets at showing, and edits stay in them and in colours_
 * until Apply calls writeSettings(). The service fields are compared with the values shown at
 * loading, which sets the flags that make OK run the connection test. That test stores the proxy
 * settings first, then runs on a worker thread behind a wait dialog and uses the result only after
 * joining it.
 */
#include "corvane/app/settings_dialog.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/ini_file.h"
#include "corvane/app/core/settings_defaults.h"
#include "corvane/app/core/text_util.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/views/colour_setting.h"

#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <charconv>
#include <thread>

namespace corvane {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A key missing from the file shows what the first run would have written.
std::int64_t readInteger(const IniFile& ini, const char* section, const char* key) {
    return ini.readInteger(section, key, firstRunDefault(section, key));
}
// The default is kept as a number; anything but 0 counts as on.
bool readBool(const IniFile& ini, const char* section, const char* key) {
    return ini.readBool(section, key, firstRunDefault(section, key) != 0);
}
// Fields are read through here both for comparing and for storing, so the values remembered at
// loading and those typed later have the same form.
std::string text(const QLineEdit* e) { return trimmed(e->text().toStdString()); }

// One row of the colours page: the key in the "PreorderColors" section, the caption in the form
// and the default colour as red, green and blue.
struct ColourRow {
    const char* key;
    const char* caption;
    int r, g, b;
};
// The index ties this table to colours_ and colourButtons_: row 0 belongs to the button named
// JvOfficeColorButton1. A row added, removed or moved must be matched in both arrays and in the
// loops that run to 5.
const ColourRow kColourRows[5] = {
    {"LiteraE", "литера равна E", 0, 220, 0},     {"LiteraA", "литера равна A", 160, 255, 160},
    {"LiteraH", "литера равна H", 255, 150, 150}, {"LiteraM", "литера равна M", 200, 200, 255},
    {"LiteraS", "литера равна S", 180, 180, 100},
};

// Gives the default in the same form as a stored value, so it can go to setColour() like one read
// from the file. The index must be 0 to 4.
std::int64_t defaultColour(int i) {
    const ColourRow& c = kColourRows[i];
    return colourToSetting(QColor(c.r, c.g, c.b));
}

// The range is set before any value arrives, so a later setValue() outside it is brought to the
// nearest end.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    return box;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// The password mode only hides the characters on screen; the field's text is still read in plain
// form.
QLineEdit* line(QWidget* parent, const char* name, bool password = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (password) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The smallest size of the dialog; showEvent() takes the larger of this and what the pages need.
constexpr int kMinimumWidth = 415;
constexpr int kMinimumHeight = 334;

// Accepts a whole number from 0 to 65535 and nothing around it. "8080" gives 8080; "80a" stops
// before the end, "70000" is above the range, "-1" is below it and "99999999999" overflows int, so
// these give no value, as does an empty text.
std::optional<int> portNumber(const std::string& s) {
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0 || v > 65535) return std::nullopt;
    return v;
}

}  // namespace

// The quotes become part of the autostart command, so a program path with spaces stays one word.
// The same string is used for looking up the entry and for setting it, and the two must stay
// equal.
THxAppParamsDlg::THxAppParamsDlg(QWidget* parent, AppModule& module, std::string serviceHost, std::string programFile)
    : QDialog(parent), module_(module), serviceHost_(std::move(serviceHost)),
      autoStartPath_("\"" + programFile + "\"") {
    setObjectName("THxAppParamsDlg");
    setWindowTitle("Параметры");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName("PageControl");
    // All five tabs readable at once: the dialog grows to its texts rather than scrolling them.
    pageControl_->setUsesScrollButtons(false);
    // The order of these calls fixes the tab numbers: main 0, network 1, colours 2, service 3,
    // database 4. setFirstRun() and the stored start page rely on them.
    buildMainPage();
    buildNetPage();
    buildColoursPage();
    buildServicePage();
    buildDatabasePage();

    auto* ok = new QPushButton("ОК", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Отмена", this);
    cancel->setObjectName("btnCancel");
    auto* apply = new QPushButton("Применить", this);
    apply->setObjectName("btnApply");
    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { btnApplyClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageControl_);
    layout->addLayout(buttons);
}

void THxAppParamsDlg::buildMainPage() {
    auto* page = new QWidget;
    page->setObjectName("tsMain");
    auto* layout = new QVBoxLayout(page);
    cbDeleteOldLogFiles_ = check(page, "cbDeleteOldLogFiles", "Удалять файлы сообщений старше");
    // A stored 3 shows as 7 and a stored 500 as 300, and Apply then writes the shown number.
    edDaysForDelFiles_ = spin(page, "edDaysForDelFiles", 7, 300);
    auto* days = new QHBoxLayout;
    days->addWidget(cbDeleteOldLogFiles_);
    days->addWidget(edDaysForDelFiles_);
    days->addWidget(new QLabel("дней", page));
    days->addStretch();
    layout->addLayout(days);
    edMinCounError_ = spin(page, "edMinCounError", 0, 10);
    auto* errors = new QHBoxLayout;
    errors->addWidget(new QLabel("Макс. кол-во ошибок в слове", page));
    errors->addWidget(edMinCounError_);
    errors->addStretch();
    layout->addLayout(errors);
    cbAutoStartApp_ = check(page, "cbAutoStartApp", "Автоматический запуск программы при входе в систему");
    cbChecOnStartApp_ = check(page, "cbChecOnStartApp", "Не проверять параметр автозагрузки при старте программы");
    // Hidden and left out of the layout, yet still loaded and saved, so Apply keeps the stored
    // choice instead of losing it.
    cbChecOnStartApp_->hide();
    cbAutoCheckNewVersion_ =
        check(page, "cbAutoCheckNewVersion", "Автоматически проверять наличие новой версии программы");
    cbSortedWarning_ =
        check(page, "cbSortedWarning", "Отключить предупреждение перед сортировкой полного каталога");
    for (auto* box : {cbAutoStartApp_, cbAutoCheckNewVersion_, cbSortedWarning_}) layout->addWidget(box);
    layout->addStretch();
    pageControl_->addTab(page, "Общие");
}

void THxAppParamsDlg::buildNetPage() {
    auto* page = new QWidget;
    page->setObjectName("tsNet");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("Настройка прокси", page));
    cbProxy_ = new QComboBox(page);
    cbProxy_->setObjectName("cbProxy");
    cbProxy_->addItems({"Без прокси", "Использовать системные настройки прокси", "Ручная настройка сервиса прокси"});
    layout->addWidget(cbProxy_);
    cbUseProxy_ = check(page, "cbUseProxy", "Использовать прокси-сервер");
    // Kept out of sight like the autostart check box above: it carries the stored "UseProxy" value
    // from loading to saving.
    cbUseProxy_->hide();
    auto* group = new QGroupBox("Параметры прокси сервера", page);
    auto* form = new QFormLayout(group);
    edProxyHost_ = line(group, "edProxyHost");
    edProxyPort_ = line(group, "edProxyPort");
    edProxyUser_ = line(group, "edProxyUser");
    edProxyPass_ = line(group, "edProxyPass", true);
    form->addRow("Сервер:", edProxyHost_);
    form->addRow("Порт:", edProxyPort_);
    form->addRow("Пользователь:", edProxyUser_);
    form->addRow("Пароль:", edProxyPass_);
    layout->addWidget(group);
    layout->addStretch();
    // Connected after the four fields exist, because updateProxyEdits() uses them all.
    connect(cbProxy_, &QComboBox::currentIndexChanged, this, [this] { updateProxyEdits(); });
    pageControl_->addTab(page, "Сеть");
}

// Each button opens a menu whose actions go through setColour(), which keeps the stored number and
// the button's look in step. The row number is captured by value, since the loop variable is gone
// when an action fires.
void THxAppParamsDlg::buildColoursPage() {
    auto* page = new QWidget;
    page->setObjectName("tsColors");
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox("Представление Результат (*)", page);
    auto* form = new QFormLayout(group);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QToolButton(group);
        button->setObjectName(QString("JvOfficeColorButton%1").arg(i + 1));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMinimumWidth(120);
        auto* menu = new QMenu(button);
        menu->addAction("Без цвета", this, [this, i] { setColour(i, kColourNone); });
        menu->addAction("Авто", this, [this, i] { setColour(i, kColourDefault); });
        menu->addAction("Другие цвета...", this, [this, i] {
            // The picker needs some colour to start from, so a row without one starts at white.
            const auto current = colourFromSetting(colours_[static_cast<std::size_t>(i)], QColor(Qt::white));
            const QColor chosen = QColorDialog::getColor(current.value_or(QColor(Qt::white)), this);
            // A cancelled picker returns an invalid colour, and the row then keeps what it had.
            if (chosen.isValid()) setColour(i, colourToSetting(chosen));
        });
        button->setMenu(menu);
        colourButtons_[static_cast<std::size_t>(i)] = button;
        form->addRow(kColourRows[i].caption, button);
    }
    layout->addWidget(group);
    auto* restore = new QPushButton("Востановить значения по умолчанию", page);
    restore->setObjectName("btnRestore");
    connect(restore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
    layout->addWidget(restore);
    auto* note = new QLabel("(*) для вступления изменений в силу требуется перезапуск программы", page);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    pageControl_->addTab(page, "Цвета");
}

void THxAppParamsDlg::buildServicePage() {
    auto* page = new QWidget;
    page->setObjectName("tsService");
    auto* form = new QFormLayout(page);
    edServiceName_ = line(page, "edServiceName");
    // The host comes from the constructor and not from the settings; the button-coloured
    // background shows that it cannot be edited.
    edServiceName_->setReadOnly(true);
    edServiceName_->setStyleSheet("background: palette(button);");
    edServiceUser_ = line(page, "edServiceUser");
    edServicePass_ = line(page, "edServicePass", true);
    edServicePass1_ = line(page, "edServicePass1", true);
    form->addRow("Имя сервера:", edServiceName_);
    form->addRow("Логин (e-mail):", edServiceUser_);
    form->addRow("Пароль:", edServicePass_);
    form->addRow("Повтор пароля:", edServicePass1_);
    auto* group = new QGroupBox("Автоматическое обновление данных", page);
    auto* groupForm = new QFormLayout(group);
    tedtAutoStartTime_ = line(group, "tedtAutoStartTime");
    // Only displays the time: loadSettings() and a successful connection test fill it, and Apply
    // does not write it.
    tedtAutoStartTime_->setEnabled(false);
    groupForm->addRow("Время обновления", tedtAutoStartTime_);
    form->addRow(group);
    auto* test = new QPushButton("Тест подключения", page);
    test->setObjectName("btnTestConnect");
    connect(test, &QPushButton::clicked, this, [this] { btnTestConnectClick(); });
    form->addRow(test);
    // Any edit in these fields may call for a new connection test, so all four share one slot.
    for (auto* edit : {edServiceName_, edServiceUser_, edServicePass_, edServicePass1_})
        connect(edit, &QLineEdit::textChanged, this, [this] { serviceFieldChanged(); });
    pageControl_->addTab(page, "Удаленный сервис");
}

void THxAppParamsDlg::buildDatabasePage() {
    auto* page = new QWidget;
    page->setObjectName("tsDB");
    auto* layout = new QVBoxLayout(page);
    auto* note = new QLabel(
        "Текущие настройки предназначены для управления оптимизацией базы данных. Периодическая оптимизация "
        "повышает производительность системы и сокращает размер файла базы. Рекомендуется не отключать данную "
        "функциональность.",
        page);
    note->setWordWrap(true);
    layout->addWidget(note);
    cbAutoOptimizeDB_ = check(page, "cbAutoOptimizeDB", "Автоматическая оптимизация базы данных");
    layout->addWidget(cbAutoOptimizeDB_);
    edNumUpdates_ = spin(page, "edNumUpdates", 1, 10);
    lbNumUpdates_ = new QLabel("Кол-во обновления для запуска оптимизации", page);
    auto* row = new QHBoxLayout;
    row->addWidget(lbNumUpdates_);
    row->addWidget(edNumUpdates_);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    // The number of updates matters only while the optimisation is on, so its field and label
    // follow the check box.
    connect(cbAutoOptimizeDB_, &QCheckBox::toggled, this, [this] { updateOptimizationEdits(); });
    pageControl_->addTab(page, "База данных");
}

// Must be called before the dialog is shown, since showEvent() and loadSettings() look at the
// property. Only the network, service and database pages stay visible, and the service page is
// opened.
void THxAppParamsDlg::setFirstRun() {
    pageControl_->setTabVisible(0, false);
    pageControl_->setTabVisible(2, false);
    pageControl_->setCurrentIndex(3);
    setProperty("firstRun", true);
}

// The order matters: the fields are filled, the size is fixed, and only then is the position
// worked out from that size.
void THxAppParamsDlg::showEvent(QShowEvent* event) {
    loadSettings();
    // A fixed dialog, as large as its pages (the first run shows fewer of them): a resizable one
    // gets the window manager's resize handle, a strip under the buttons.
    if (layout()) layout()->activate();
    // Each dimension is taken separately: a hint of 500 x 300 gives 500 x 334.
    setFixedSize(sizeHint().expandedTo(QSize(kMinimumWidth, kMinimumHeight)));
    // Centred with the size it is shown in (the pages widen it beyond its minimum).
    if (property("firstRun").toBool()) {
        if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    } else if (parentWidget()) {
        move(parentWidget()->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
    focusFirstField();
}

void THxAppParamsDlg::focusFirstField() {
    // The first field of the page shown that takes typing (the service's host name is read-only).
    QWidget* page = pageControl_->currentWidget();
    if (!page) return;
    // The focus chain is a ring that runs through other pages and the buttons too, so widgets
    // outside this page are skipped and the walk ends when it returns to the page. If nothing
    // fits, the focus stays where it was.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (const auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->isReadOnly()) continue;
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void THxAppParamsDlg::loadSettings() {
    // Filling the fields emits their change signals; the flag keeps serviceFieldChanged() from
    // taking them for the user's edits. It is cleared at the very end, so a return added in
    // between would leave the edits unnoticed.
    loading_ = true;
    IniFile& ini = module_.settings();
    // On the first run the page chosen by setFirstRun() stays, as the stored one may be hidden.
    if (!property("firstRun").toBool()) {
        const auto page = readInteger(ini, "AppSettings", "StartPageDialog");
        // A stored page outside the existing tabs falls back to the first: with five tabs 4 is
        // accepted, while 5 and -1 both give 0.
        pageControl_->setCurrentIndex(page >= 0 && page < pageControl_->count() ? static_cast<int>(page) : 0);
    }
    cbDeleteOldLogFiles_->setChecked(readBool(ini, "AppSettings", "DeleteLogsFiles"));
    edDaysForDelFiles_->setValue(static_cast<int>(readInteger(ini, "AppSettings", "DeleteLogsOldDays")));
    edMinCounError_->setValue(static_cast<int>(readInteger(ini, "AppSettings", "MinNumberErrorInWord")));
    // The state found is remembered so that writeSettings() touches the autostart entry only when
    // the check box differs from it.
    autoStartFound_ = module_.isAutoStartSet(kProductTitle, autoStartPath_);
    cbAutoStartApp_->setChecked(autoStartFound_);
    cbChecOnStartApp_->setChecked(readBool(ini, "AppSettings", "DontCheckAutoStartAppOnStart"));
    cbAutoCheckNewVersion_->setChecked(readBool(ini, "AppSettings", "CheckNewVerOnStart"));
    cbSortedWarning_->setChecked(ini.readBool("AppSettings", "DontShowMessageBeforeSorting"));

    const auto mode = readInteger(ini, "Proxy", "ProxyService");
    // The combo box has three entries, 0 to 2; any other stored number means no proxy.
    cbProxy_->setCurrentIndex(mode >= 0 && mode <= 2 ? static_cast<int>(mode) : 0);
    cbUseProxy_->setChecked(ini.readBool("Proxy", "UseProxy"));
    edProxyHost_->setText(q(ini.readString("Proxy", "ProxyHost")));
    edProxyPort_->setText(QString::number(ini.readInteger("Proxy", "ProxyPort")));
    edProxyUser_->setText(q(ini.readString("Proxy", "ProxyUser")));
    edProxyPass_->setText(q(module_.storedPassword("Proxy", "ProxyPassword").value_or(std::string())));
    // Called directly as well, because the combo box sends no signal when the loaded index is the
    // one it already had.
    updateProxyEdits();

    for (int i = 0; i < 5; ++i) {
        const auto stored = ini.readInteger("PreorderColors", kColourRows[i].key);
        // A stored 0 counts as no choice made and shows the row's default colour.
        setColour(i, stored == 0 ? defaultColour(i) : stored);
    }

    edServiceName_->setText(q(serviceHost_));
    edServiceUser_->setText(q(ini.readString("KWService", "ServiceUser")));
    // Both password fields get the stored password, so a user who leaves them alone passes the
    // comparison. With none stored both are empty.
    const std::string password = module_.storedPassword("KWService", "ServicePassword").value_or(std::string());
    edServicePass_->setText(q(password));
    edServicePass1_->setText(q(password));
    // Taken from the filled fields and not from the file, so that later comparisons see values
    // that went through the same reading.
    shownHost_ = text(edServiceName_);
    shownUser_ = text(edServiceUser_);
    shownPassword_ = text(edServicePass_);
    serviceChanged_ = serviceTested_ = false;
    const auto time = parseTimeOfDay(ini.readString("KWService", "AutoStartTime"));
    // A time that cannot be parsed leaves the field empty.
    tedtAutoStartTime_->setText(time ? q(formatTime(*time)) : QString());

    cbAutoOptimizeDB_->setChecked(readBool(ini, "Database", "AutoOptimizationDDB"));
    edNumUpdates_->setValue(static_cast<int>(readInteger(ini, "Database", "NumberUpdates")));
    // The check box signals only a change of state, so an unchanged one would leave the number
    // field in its former state.
    updateOptimizationEdits();
    loading_ = false;
}

// Every way of closing that passes through here, OK and Отмена alike, remembers the open tab for
// the next showing; the other settings are not written here.
void THxAppParamsDlg::done(int result) {
    module_.settings().writeInteger("AppSettings", "StartPageDialog", pageControl_->currentIndex());
    QDialog::done(result);
}

// Changes only the dialog's copy and the button; the settings file gets the value when Apply
// writes all rows. The button must already exist in colourButtons_.
void THxAppParamsDlg::setColour(int i, std::int64_t value) {
    colours_[static_cast<std::size_t>(i)] = value;
    QToolButton* button = colourButtons_[static_cast<std::size_t>(i)];
    // No colour has no swatch, so this case returns before colourFromSetting() is dereferenced
    // below.
    if (value == kColourNone) {
        button->setText("Без цвета");
        button->setIcon(QIcon());
        return;
    }
    QPixmap swatch(32, 12);
    // The row's own default is the fallback, so "Авто" shows the colour that the default stands
    // for. Any other colour shows its swatch without a text.
    swatch.fill(*colourFromSetting(value, QColor(kColourRows[i].r, kColourRows[i].g, kColourRows[i].b)));
    button->setIcon(QIcon(swatch));
    button->setText(value == kColourDefault ? "Авто" : QString());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// Sets the explicit default colours and not "Авто"; like other edits they wait for Apply.
void THxAppParamsDlg::btnRestoreClick() {
    for (int i = 0; i < 5; ++i) setColour(i, defaultColour(i));
}

void THxAppParamsDlg::updateProxyEdits() {
    // Index 2 is the manual entry of the combo box. The fields are only disabled in the other
    // modes, so their texts are kept and still written.
    const bool manual = cbProxy_->currentIndex() == 2;
    for (auto* edit : {edProxyHost_, edProxyPort_, edProxyUser_, edProxyPass_}) edit->setEnabled(manual);
}

void THxAppParamsDlg::updateOptimizationEdits() {
    edNumUpdates_->setEnabled(cbAutoOptimizeDB_->isChecked());
    lbNumUpdates_->setEnabled(cbAutoOptimizeDB_->isChecked());
}

// Marks the service data as changed and any earlier test as outdated once a field differs from
// what was loaded. Typing the old value back does not clear serviceChanged_; only loading does.
void THxAppParamsDlg::serviceFieldChanged() {
    if (loading_) return;
    const std::string pass = text(edServicePass_);
    const std::string pass1 = text(edServicePass1_);
    // The repeated password is compared with the loaded password too, since loading puts the same
    // text in both fields.
    if (text(edServiceName_) != shownHost_ || text(edServiceUser_) != shownUser_ || pass != shownPassword_ ||
        pass1 != shownPassword_) {
        serviceChanged_ = true;
        serviceTested_ = false;
    }
}

// On a mismatch the service page is opened before the field gets the focus, because the user may
// be on another tab. The password field's parent is the page itself.
bool THxAppParamsDlg::passwordsMatch() {
    if (text(edServicePass_) == text(edServicePass1_)) return true;
    module_.messages().show("Введенные пароли не совпадают!", MessageIcon::Error);
    pageControl_->setCurrentWidget(edServicePass_->parentWidget());
    edServicePass_->setFocus();
    return false;
}

// Sets message and field only when it returns false, so callers may use the field only then. The
// port is checked in every proxy mode, because writeProxy() stores it in every mode; an empty port
// is refused as well.
bool THxAppParamsDlg::validate(std::string& message, QWidget*& field) const {
    if (!portNumber(text(edProxyPort_))) {
        message = "Порт прокси-сервера должен быть целым числом от 0 до 65535";
        field = edProxyPort_;
        return false;
    }
    return true;
}

void THxAppParamsDlg::writeProxy() {
    IniFile& ini = module_.settings();
    ini.writeInteger("Proxy", "ProxyService", cbProxy_->currentIndex());
    ini.writeBool("Proxy", "UseProxy", cbUseProxy_->isChecked());
    ini.write("Proxy", "ProxyHost", text(edProxyHost_));
    // Needs a port that validate() has accepted: the optional is dereferenced without a check.
    // Both callers validate first.
    ini.writeInteger("Proxy", "ProxyPort", *portNumber(text(edProxyPort_)));
    ini.write("Proxy", "ProxyUser", text(edProxyUser_));
    module_.storePassword("Proxy", "ProxyPassword", text(edProxyPass_));
}

// Tests the service with the user and password now in the fields, which are passed along and not
// stored here. The flag falls at the start, so only a success in this run counts.
void THxAppParamsDlg::runServiceTest() {
    serviceTested_ = false;
    std::string message;
    QWidget* field = nullptr;
    // The test uses the proxy settings, so they must be sound before anything is written.
    if (!validate(message, field)) {
        module_.messages().show(message, MessageIcon::Error);
        field->setFocus();
        return;
    }
    // Read on the GUI thread before the worker starts, since widgets must not be touched from
    // another thread.
    const std::string host = text(edServiceName_);
    const std::string user = text(edServiceUser_);
    const std::string password = text(edServicePass_);
    writeProxy();
    ++testsRun_;
    std::string answer;
    std::string value;
    std::string reason;
    // Stays false when no testService is set, so that case ends in the failure report below.
    bool ok = false;
    if (testService) {
        // The network may keep the test for many seconds: the dialog paints meanwhile and the test can be cancelled.
        QDialog wait(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        wait.setObjectName("ServiceTestWait");
        wait.setWindowTitle(kProductTitle);
        auto* layout = new QVBoxLayout(&wait);
        // Fixed to what it holds: no resize handle under Отмена.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* label = new QLabel("Проверка подключения к удаленному сервису " + q(host) + "...", &wait);
        label->setObjectName("lbServiceTest");
        layout->addWidget(label);
        auto* cancel = new QPushButton("Отмена", &wait);
        cancel->setObjectName("btnCancelTest");
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        std::atomic<bool> finished{false};
        // The first Отмена stops the test and lets it release the service's session; a second
        // one gives that up too, and then nothing is left to cancel.
        int cancels = 0;
        connect(cancel, &QPushButton::clicked, &wait, [&] {
            // After the first click the count is 1 and the button stays usable; the second makes
            // it 2 and disables the button, so cancelServiceTest is called at most twice.
            if (++cancels > 1) cancel->setEnabled(false);
            label->setText("Отмена проверки подключения...");
            if (cancelServiceTest) cancelServiceTest();
        });
        std::thread worker([&] {
            // An exception leaving a thread's function would end the program, so it becomes the
            // reason shown to the user.
            try {
                ok = testService(host, user, password, answer, value, reason);
            } catch (const std::exception& e) {
                reason = e.what();
            } catch (...) {
                reason = "Неизвестная ошибка";
            }
            // Set before the dialog is asked to close, so the loop below cannot open the dialog
            // again after the result is in.
            finished = true;
            QMetaObject::invokeMethod(&wait, [&wait] { wait.accept(); }, Qt::QueuedConnection);
        });
        // Closing the window is a cancel too; the dialog ends only with the test.
        struct Join {
            std::thread& t;
            ~Join() { t.join(); }
        } join{worker};
        // Closing the window ends exec() while the test still runs; that is turned into a click on
        // the cancel button, and the dialog opens again to wait. Once the button is disabled,
        // closing only brings the dialog back.
        while (!finished) {
            if (wait.exec() != QDialog::Accepted && !finished) {
                if (cancelServiceTest && cancel->isEnabled()) cancel->click();
            }
        }
    }
    if (ok) {
        // The update time comes from the service; it is stored and passed on as received, and
        // shown only if it can be parsed.
        module_.settings().write("KWService", "AutoStartTime", value);
        if (setAutoUpdateTime) setAutoUpdateTime(value);
        if (const auto time = parseTimeOfDay(value)) tedtAutoStartTime_->setText(q(formatTime(*time)));
        module_.writeLog("***** Получение параметров с сервера обновлений завершено успешно", LogInfo);
        serviceTested_ = true;
        module_.messages().show("Проверка подключения к удаленному сервису прошла успешно", MessageIcon::Information);
    } else {
        module_.writeLog("***** Получение параметров с сервера обновлений завершено c ошибкой", LogError);
        std::string text = "Соединение с сервисом " + host + " не удалось.";
        // The service's own answer goes before the local reason; with neither, the user is sent to
        // the log.
        if (!answer.empty())
            text += "\r\nСервер вернул ответ:\r\n" + answer;
        else if (!reason.empty())
            text += "\r\n" + reason;
        else
            text += "\r\nПодробности в файле протокола";
        // What the user is shown, in the log too (the answer may have lines of its own).
        module_.writeLog("Соединение с сервисом " + host + " не удалось", LogError);
        if (!answer.empty() || !reason.empty()) module_.writeLogLines(answer.empty() ? reason : answer);
        module_.messages().show(text, MessageIcon::Error);
    }
}

void THxAppParamsDlg::btnTestConnectClick() {
    if (!passwordsMatch()) return;
    runServiceTest();
}

// Checks the entries, tests a changed service connection if needed and closes with the accepted
// result. A failed test is reported but does not keep the dialog open. The page values are not
// written here.
void THxAppParamsDlg::btnOkClick() {
    if (!passwordsMatch()) return;
    std::string message;
    QWidget* field = nullptr;
    if (!validate(message, field)) {
        module_.messages().show(message, MessageIcon::Error);
        // The port field sits in the group box and the group box on the page, so the page is two
        // parents up; the field's direct parent is not a tab.
        pageControl_->setCurrentWidget(field->parentWidget()->parentWidget());
        field->setFocus();
        return;
    }
    if (serviceChanged_ && !serviceTested_) runServiceTest();
    accept();
}

// Writes the settings and leaves the dialog open, without a connection test; the flags stay as
// they are, so a later OK still runs a test that is due. Returns false when nothing was written.
bool THxAppParamsDlg::btnApplyClick() {
    if (!passwordsMatch()) return false;
    std::string message;
    QWidget* field = nullptr;
    if (!validate(message, field)) {
        module_.messages().show(message, MessageIcon::Error);
        field->setFocus();
        return false;
    }
    return writeSettings();
}

// Validates again without a message, because writeProxy() needs a valid port whoever calls this.
// The check comes before the first write, so a refusal leaves the file untouched. The repeated
// password is not compared here; btnApplyClick() does that beforehand.
bool THxAppParamsDlg::writeSettings() {
    std::string message;
    QWidget* field = nullptr;
    if (!validate(message, field)) return false;
    IniFile& ini = module_.settings();
    ini.writeBool("AppSettings", "DeleteLogsFiles", cbDeleteOldLogFiles_->isChecked());
    ini.writeInteger("AppSettings", "DeleteLogsOldDays", edDaysForDelFiles_->value());
    ini.writeInteger("AppSettings", "MinNumberErrorInWord", edMinCounError_->value());
    ini.writeBool("AppSettings", "DontCheckAutoStartAppOnStart", cbChecOnStartApp_->isChecked());
    ini.writeBool("AppSettings", "CheckNewVerOnStart", cbAutoCheckNewVersion_->isChecked());
    ini.writeBool("AppSettings", "DontShowMessageBeforeSorting", cbSortedWarning_->isChecked());
    if (cbAutoStartApp_->isChecked() != autoStartFound_) {
        module_.setAutoStart(cbAutoStartApp_->isChecked(), kProductTitle, autoStartPath_);
        // Remembers the new state, so a second Apply without a change does not set the entry
        // again.
        autoStartFound_ = cbAutoStartApp_->isChecked();
    }
    writeProxy();
    // The row's key and its value share the index, so each colour goes back to the key it was read
    // from.
    for (int i = 0; i < 5; ++i) ini.writeInteger("PreorderColors", kColourRows[i].key, colours_[static_cast<std::size_t>(i)]);
    ini.write("KWService", "ServiceUser", text(edServiceUser_));
    // Goes through the module as in loadSettings(), not straight into the file like the user name
    // above.
    module_.storePassword("KWService", "ServicePassword", text(edServicePass_));
    ini.writeBool("Database", "AutoOptimizationDDB", cbAutoOptimizeDB_->isChecked());
    ini.writeInteger("Database", "NumberUpdates", edNumUpdates_->value());
    return true;
}

}  // namespace corvane
