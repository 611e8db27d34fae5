#include "corvane/app/core/system_error_text.h"

#include <cerrno>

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
    case EIO: return "ошибка ввода-вывода";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case EMFILE:
    case ENFILE: return "слишком много открытых файлов";
    default: return "системная ошибка " + std::to_string(error);
    }
}

}  // namespace corvane
