#include "corvane/app/core/firebird_error_text.h"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

struct Headline {
    const char* fragment;  // Firebird's own text (or the C library's, which it quotes), in lower case
    const char* text;
};

// First match wins: a missing file and a refused access are I/O errors too, and an
// update conflict comes with "deadlock" in front of it.
const Headline kHeadlines[] = {
    {"no such file or directory", "Файл базы данных не найден."},
    {"permission denied", "Нет доступа к файлу базы данных."},
    {"no permission for", "Нет доступа к файлу базы данных."},
    {"read-only file system", "Нет доступа к файлу базы данных: файловая система доступна только для чтения."},
    {"update conflicts with concurrent update", "Данные изменяются другим пользователем или процессом (конфликт обновления)."},
    {"lock conflict", "Данные заняты другим пользователем или процессом (конфликт блокировок)."},
    {"deadlock", "Данные заняты другим пользователем или процессом (взаимная блокировка)."},
    {"is in use", "Данные заняты другим пользователем или процессом (объект базы данных используется)."},
    {"lock time-out", "Данные заняты другим пользователем или процессом (истекло время ожидания блокировки)."},
    {"connection refused", "Нет связи с сервером базы данных: сервер не принимает соединения."},
    {"unable to complete network request", "Нет связи с сервером базы данных."},
    {"connection lost", "Связь с базой данных прервана."},
    {"connection shutdown", "Связь с базой данных прервана."},
    {"error reading data from the connection", "Связь с базой данных прервана."},
    {"error writing data to the connection", "Связь с базой данных прервана."},
    {"database shutdown", "База данных остановлена для обслуживания."},
    {"is not a valid database", "Файл базы данных поврежден или не является базой данных."},
    {"database file appears corrupt", "Файл базы данных поврежден."},
    {"consistency check", "Файл базы данных поврежден."},
    {"i/o error", "Ошибка ввода-вывода при работе с файлом базы данных."},
    {"no space left on device", "Нет места на диске для файла базы данных."},
    // The database's own rules refuse a save.
    {"violates check constraint", "Данные не прошли проверку базы данных (ограничение CHECK)."},
    {"violation of primary or unique key constraint",
     "Такие данные уже есть в базе данных (нарушена уникальность ключа)."},
    {"violation of foreign key constraint",
     "Данные связаны с другой таблицей базы данных (ограничение внешнего ключа)."},
    {"validation error for column", "Значение поля не допускается базой данных (пустое или вне допустимых значений)."},
    // Firebird's one text for every arithmetic failure: a text too long, a number too large,
    // a division by zero in a procedure.
    {"numeric overflow, or string truncation",
     "Ошибка вычисления в базе данных: слишком длинный текст, слишком большое число или деление на ноль."},
};

}  // namespace

std::string firebirdHeadline(std::string_view message) {
    std::string lower(message);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
    for (const auto& h : kHeadlines)
        if (lower.find(h.fragment) != std::string::npos) return h.text;
    return {};
}

std::string withFirebirdHeadline(std::string_view message) {
    const std::string headline = firebirdHeadline(message);
    if (headline.empty()) return std::string(message);
    return headline + "\r\n\r\n" + std::string(message);
}

}  // namespace corvane
