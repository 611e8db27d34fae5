/*
 * Maps errno values to Russian phrases and swaps the English reason at the end of a message for
 * such a phrase. The overload with an errno value tries that value's text first and falls back to
 * the search by text alone.
 */
#include "corvane/app/core/system_error_text.h"

#include <cerrno>
#include <system_error>

namespace corvane {

std::string systemErrorText(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return "нет доступа";
    case EROFS: return "файловая система доступна только для чтения";
    case ENOENT: return "файл или каталог не найден";
    case ENOTDIR: return "часть пути не является каталогом";
    case EISDIR: return "это каталог";
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "превышена квота диска";
    case EFBIG: return "превышен допустимый размер файла";
    case EIO: return "ошибка ввода-вывода";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case EMFILE:
    case ENFILE: return "слишком много открытых файлов";
    case ENOTEMPTY: return "каталог не пуст";
    case EEXIST: return "файл уже существует";
    case EBUSY: return "файл занят";
    case ELOOP: return "слишком много уровней символических ссылок";
    default: return "системная ошибка " + std::to_string(error);
    }
}

std::string withRussianSystemReason(std::string_view text) {
    for (int error : {EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, ENOSPC, EDQUOT, EIO, ENAMETOOLONG, EMFILE,
                      ENFILE, ENOTEMPTY, EEXIST, EBUSY, ELOOP}) {
        // The errno value is recovered by comparing endings. "a.txt: Permission denied" has 24
        // bytes and the reason 17, so the first 7, "a.txt: ", are kept and "нет доступа" is
        // appended.
        const std::string english = std::generic_category().message(error);
        if (text.size() >= english.size() && text.substr(text.size() - english.size()) == english)
            return std::string(text.substr(0, text.size() - english.size())) + systemErrorText(error);
    }
    return std::string(text);
}

std::string withRussianSystemReason(std::string_view text, int error) {
    const std::string english = std::generic_category().message(error);
    // Zero means no error and has no reason to replace. A known value also handles reasons outside
    // the list above, which become "системная ошибка" with the number.
    if (error != 0 && text.ends_with(english))
        return std::string(text.substr(0, text.size() - english.size())) + systemErrorText(error);
    return withRussianSystemReason(text);
}

}  // namespace corvane
