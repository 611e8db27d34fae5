/*
 * Asks the update service over client_ whether a version newer than the running one exists and
 * keeps the outcome for the getters. query() connects, sends the current version, saves an answer
 * that is neither empty nor a failure text, and lets readAnswerFile() compare it with that
 * version. The results live in newVersionFound_, serverVersion_ and serverMessage_, so they are to
 * be read after query() has returned. Its return value tells only whether the check completed, not
 * whether an update was found.
 */
#include "corvane/updater/version_check.h"

#include "corvane/updater/answer_file.h"
#include "corvane/updater/answer_text.h"
#include "corvane/updater/package_reader.h"

#include <pugixml.hpp>

#include <charconv>
#include <filesystem>

namespace corvane::updater {

namespace {

std::string versionText(const std::array<int, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

}  // namespace

// The members handed to client_ are declared before it in the class, so they are already
// constructed when its constructor receives them; keep that order.
VersionCheck::VersionCheck(ServiceLink& link, UpdaterHost& host, const UpdaterTimes& times)
    : host_(host), client_(link, host, noProgress_, cancelled_, times) {}

// Numbers are stored as they are read, so after a failure parts may be half filled: "1.2.x.4"
// leaves 1 and 2 behind. The caller must then set it again, as query() does.
bool VersionCheck::parseVersion(const std::string& text, std::array<int, 4>& parts) {
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The last part runs to the end of the text, so in "1.2.3.4.5" it is "4.5"; the number
        // stops at the dot and the text is refused.
        const std::size_t end = i < 3 ? text.find('.', start) : text.size();
        if (end == std::string::npos) return false;
        const auto [p, ec] = std::from_chars(text.data() + start, text.data() + end, parts[i]);
        if (ec != std::errc() || p != text.data() + end || end == start) return false;
        start = end + 1;
    }
    return true;
}

bool VersionCheck::query() {
    newVersionFound_ = false;
    host_.log("Проверка наличия новой версии программы", LogStart);
    if (!client_.connect("")) {
        host_.log("Ошибка при подключению к серверу", LogError);
        return false;
    }
    serverMessage_.clear();
    bool ok = false;
    try {
        std::string current = host_.programVersion();
        host_.log("Текущая версия программы: " + current, LogInfo);
        std::array<int, 4> parts{};
        if (!parseVersion(current, parts)) {
            host_.log("Ошибка при разборе версии програмы", LogCancel);
            // The same zeros go into the request and the later comparison, so an unreadable
            // version does not stop the check.
            parts = {0, 0, 0, 0};
            current = versionText(parts);
            host_.log("Для запроса используется версия: " + current, LogInfo);
        }
        std::string answer;
        if (!client_.sendRequest("/update.x?product=velmar&version=" + current, {}, answer)) {
            host_.log("Ошибка при проверке новой версии", LogError);
            host_.logLines(answer, LogInfo);
        } else if (startsWithFailure(answer)) {
            host_.log("Ошибка при проверке новой версии, сервер вернул ответ:", LogError);
            host_.logLines(answer, LogInfo);
        } else if (answer.empty()) {
            host_.log("Новой версии не обнаружено (null)", LogInfo);
            ok = true;
        } else {
            const std::string file = host_.updatesFolder() + "updateinfo.dat";
            std::error_code ec;
            // The error_code overloads report instead of throwing, so a failed removal is logged
            // and the save is still tried.
            if (std::filesystem::exists(file, ec) && !std::filesystem::remove(file, ec))
                host_.log("Ошибка при удалении файла" + file + ": " + ec.message(), LogError);
            host_.log("Сохранение файла " + file, LogInfo);
            // Only the answer just received is read: a file that cannot be written whole is no answer.
            saveAnswerLines(file, client_.rawAnswer());
            ok = readAnswerFile(file, parts);
        }
    } catch (const std::exception& e) {
        host_.log(std::string("Ошибка при проверке новой версии: ") + e.what(), LogError);
        host_.logException(e);
        ok = false;
    } catch (...) {
        host_.log("Неизвестная ошибка при проверке новой версии", LogError);
        ok = false;
    }
    // The handlers above do not return, so a failed check also comes here and closes the
    // connection.
    client_.close();
    return ok;
}

bool VersionCheck::readAnswerFile(const std::string& path, const std::array<int, 4>& current) {
    host_.log("Чтение файла " + path, LogStart);
    // The answer is in the encoding it declares, else UTF-8 when valid, else the service's code page.
    pugi::xml_document doc;
    const bool parsed = parseServiceXml(doc, fileBytes(path));
    const pugi::xml_node root = doc.document_element();
    // An empty document has a null root whose name is "", so it is refused here too.
    if (!parsed || std::string_view(root.name()) != "version") {
        host_.log("Не верный формат файла " + path, LogError);
        host_.log("XML root is not <version>", LogError);
        return false;
    }
    // A part that is absent or is no whole number stays 0.
    std::array<int, 4> server{0, 0, 0, 0};
    const char* names[] = {"major", "minor", "patch", "revision"};
    for (const pugi::xml_node child : root.children()) {
        if (host_.sessionEnding()) return false;
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        for (int i = 0; i < 4; ++i) {
            long long v = 0;
            if (name == names[i] && parseWholeNumber(child.text().get(), v)) server[i] = static_cast<int>(v);
        }
        if (name == "message") serverMessage_ = child.text().get();
    }
    serverVersion_ = versionText(server);
    host_.log("Версия программы на сервере: " + serverVersion_, LogInfo);
    newVersionFound_ = server > current;
    return true;
}

}  // namespace corvane::updater
