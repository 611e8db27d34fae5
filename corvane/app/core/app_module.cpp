#include "corvane/app/core/app_module.h"

#include "corvane/app/core/app_folders.h"
#include "corvane/app/core/password_cipher.h"
#include "corvane/app/core/settings_defaults.h"
#include "corvane/app/core/startup_host.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/core/version_text.h"

namespace corvane {

namespace {

std::string withoutExtension(const std::string& file) {
    const auto slash = file.rfind('/');
    const auto dot = file.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? file.substr(0, dot) : file;
}

}  // namespace

AppModule::AppModule(std::string programFile, const UserMessages& messages)
    : programFile_(std::move(programFile)), messages_(messages), autoStart_(&log_) {
    const auto slash = programFile_.rfind('/');
    programFolder_ = slash == std::string::npos ? std::string(".") : programFile_.substr(0, slash);
    if (programFolder_.empty()) programFolder_ = "/";
    settings_ = std::make_unique<IniFile>(settingsFileName());
    // A settings file that cannot be written (a read-only folder) is logged and told once; the
    // settings changed meanwhile hold until the program ends.
    // A worker (the update) only logs it: message boxes open on the program's own thread.
    settings_->onWriteFailed([this](const std::string& reason) {
        const std::string text = "Не удалось записать файл настроек " + settingsFileName() + ": " + reason;
        if (!settingsWriteLogged_.exchange(true)) writeLog(text, LogError);
        if (std::this_thread::get_id() != mainThread_ || settingsWriteReported_.exchange(true)) return;
        messages_.show(text + "\nИзменения настроек не сохраняются в файле: они действуют до выхода из программы.",
                       MessageIcon::Warning);
    });
}

AppModule::~AppModule() = default;

std::string AppModule::settingsFileName() const { return withoutExtension(programFile_) + ".ini"; }

std::string AppModule::keyFileName() const { return withoutExtension(programFile_) + ".key"; }

bool AppModule::start(StartupHost& host) {
    orderChanged = false;
    closing = false;
    limitedBuffer_ = false;

    log_.open(LogFile::logsFolder(programFolder_, messages_), nowLocal(), messages_);
    writeLog("Запуск программы v." + fileVersionString(), LogStart);

    firstRun_ = !settings_->exists();
    if (firstRun_) {
        writeFirstRunDefaults(*settings_);
        host.showSettingsDialog(true);
    }
    writeDatabaseDefaultsWhenEmpty(*settings_);
    passPhrase();  // made now when missing; a failure is logged, and told when a password needs it

    currentView_ = -1;
    setCurrentView(static_cast<int>(settings_->readInteger("ViewDB", "CurrentView")));
    host.restoreFormPlacement();
    host.updateTrayHint({});
    host.setFormStorageFile(settingsFileName());

    if (!host.openDatabase()) return false;
    deleteOldLogs();
    return true;
}

void AppModule::deleteOldLogs() {
    log_.deleteOldLogs(settings_->readBool("AppSettings", "DeleteLogsFiles", true),
                       static_cast<int>(settings_->readInteger("AppSettings", "DeleteLogsOldDays")), nowLocal());
}

std::string AppModule::getAppFolder(int kind) { return appFolder(programFolder_, kind, &log_); }

std::string AppModule::cryptPassword(std::string_view text, bool encrypt) {
    const PasswordCipher cipher(PasswordCipher::loadOrCreatePassPhrase(keyFileName()));
    return cipher.crypt(text, encrypt);
}

std::optional<std::string> AppModule::passPhrase() {
    std::lock_guard lock(keyMutex_);
    // Once found unusable the key stays out for the session: passwords are never
    // stored under one key and read under another.
    if (keyUnusable_) return std::nullopt;
    try {
        return PasswordCipher::loadOrCreatePassPhrase(keyFileName());
    } catch (const std::exception& e) {
        keyUnusable_ = true;
        keyFailure_ = e.what();
        writeLog(keyFailure_, LogError);
        return std::nullopt;
    }
}

bool AppModule::keyUsable() { return passPhrase().has_value(); }

void AppModule::tellPasswordsNotKept() {
    // A worker (the update) only logs it: the user is told when the program's own thread needs a password.
    if (std::this_thread::get_id() != mainThread_) {
        writeLog("Пароли не сохраняются в файле настроек: " + keyFileName() + " недоступен", LogError);
        return;
    }
    std::string reason;
    {
        std::lock_guard lock(keyMutex_);
        if (keyFailureTold_) return;
        keyFailureTold_ = true;
        reason = keyFailure_;
    }
    const std::string text = reason + "\nПароли не сохраняются в файле настроек: введенные пароли действуют до "
                                      "выхода из программы.";
    writeLog("Пароли не сохраняются в файле настроек", LogError);
    messages_.show(text, MessageIcon::Warning);
}

std::optional<std::string> AppModule::storedPassword(std::string_view section, std::string_view key) {
    const std::string name = std::string(section) + "/" + std::string(key);
    {
        std::lock_guard lock(keyMutex_);
        if (const auto it = sessionPasswords_.find(name); it != sessionPasswords_.end()) return it->second;
    }
    const auto stored = settings_->read(section, key);
    if (!stored) return std::nullopt;
    if (stored->empty()) return std::string();
    const auto phrase = passPhrase();
    if (!phrase) {
        tellPasswordsNotKept();
        return std::nullopt;
    }
    const PasswordCipher cipher(*phrase);
    return cipher.decrypt(*stored);
}

void AppModule::storePassword(std::string_view section, std::string_view key, const std::string& password) {
    const auto phrase = passPhrase();
    const std::string name = std::string(section) + "/" + std::string(key);
    if (!phrase) {
        // The stored form stays as it was: it is the user's under the key that is out of reach.
        {
            std::lock_guard lock(keyMutex_);
            sessionPasswords_[name] = password;
        }
        if (!password.empty()) tellPasswordsNotKept();
        return;
    }
    const PasswordCipher cipher(*phrase);
    // A settings file that cannot be written (told on its own) still leaves the password for the session.
    const bool written = settings_->write(section, key, cipher.encrypt(password));
    std::lock_guard lock(keyMutex_);
    if (written) sessionPasswords_.erase(name);
    else sessionPasswords_[name] = password;
}

void AppModule::setAutoStart(bool on, const std::string& name, const std::string& path) {
    autoStart_.set(on, name, path);
}

bool AppModule::isAutoStartSet(const std::string& name, const std::string& path) const {
    return autoStart_.isSet(name, path);
}

std::string AppModule::trayHint(const std::string& text) {
    if (!text.empty()) return std::string(kProductTitle) + " " + text;
    std::string date = settings_->readString("KWService", "LastUpdateDate");
    std::string time = settings_->readString("KWService", "LastUpdateTime");
    if (date.empty() || time.empty()) {
        date = "нет";
        time = "данных";
    }
    return "Корвейн.Велмар©. База данных загружена " + date + " " + time;
}

void AppModule::setLimitedBufferMode(bool on) {
    limitedBuffer_ = on;
    if (on) writeLog("Items.CacheModel.cmkLimitedBufferSize enabled", LogInfo);
}

}  // namespace corvane
