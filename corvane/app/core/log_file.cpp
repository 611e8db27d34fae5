/*
 * Appends one-line records to the day's log file and clears out old logs. open sets the file name
 * and descriptor that the rest relies on; while there is no descriptor, write returns at once, so
 * callers need not check. Exceptions, system errors and multi-line texts are broken into records
 * that all pass through write, which formats them and appends under the lock. Cleaning up takes
 * its folder from the open log's name, so it belongs after open.
 */
#include "corvane/app/core/log_file.h"

#include "fbapi/error.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/stack_trace.h"
#include "corvane/app/core/text_util.h"
#include "corvane/app/core/user_messages.h"

#include "corvane/app/core/dir_handle.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <typeinfo>
#include <cxxabi.h>
#include <memory>

namespace corvane {

namespace {

// Indexed by level, so the order must follow LogLevel: LogError (2) gives '?', LogException (3)
// gives '!'.
const char kMarks[] = {'-', '+', '?', '!', '#', '$', '%'};

// Goes on behind the inserted text, so a replacement that contains the searched text is not
// replaced again. The searched text must not be empty, as it would be found at every position
// without end.
std::string replaceAll(std::string s, std::string_view what, std::string_view with) {
    std::size_t pos = 0;
    while ((pos = s.find(what, pos)) != std::string::npos) {
        s.replace(pos, what.size(), with);
        pos += with.size();
    }
    return s;
}

bool isFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeFolder(const std::string& path) {
    if (isFolder(path)) return true;
    // Another process may create the folder between the check and mkdir; EEXIST is then a success,
    // provided the thing there is a folder. Only the last level of the path is created.
    return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && isFolder(path));
}

}  // namespace

std::string exceptionClassName(const std::exception& e) {
    int status = 0;
    // typeid on the reference gives the thrown class, not std::exception. The demangled name is
    // allocated with malloc, hence std::free; if demangling fails the raw name is used.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : typeid(e).name();
}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string LogFile::logsFolder(const std::string& programFolder, const UserMessages& messages) {
    const std::string folder = programFolder + "/Logs/";
    if (makeFolder(folder)) return folder;
    messages.show("Ошибка при создании каталога " + folder, MessageIcon::Stop);
    // Both results end in "/", which open needs because it adds the file name directly.
    return programFolder + "/";
}

void LogFile::open(const std::string& folder, const LocalDateTime& startDay, const UserMessages& messages) {
    std::lock_guard lock(mutex_);
    fileName_ = folder + "msg" + formatDateKey(startDay) + ".log";
    fd_ = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0)
        messages.show("Ошибка при открытии лог-файла " + fileName_ + "\nЛогирование отключено!", MessageIcon::Stop);
}

bool LogFile::enabled() const { return fd_ >= 0; }

std::string LogFile::formatRecord(std::string_view message, int level, const LocalDateTime& when) {
    std::string text = trimmed(message);
    // Line breaks of either platform keep one record on one line.
    text = replaceAll(replaceAll(std::move(text), "\r\n", "; "), "\n", "; ");
    const char mark = level >= 0 && level <= 6 ? kMarks[level] : '+';
    return std::string(1, mark) + " " + formatDateTime(when) + " " + text + "\n";
}

void LogFile::write(std::string_view message, int level) {
    if (fd_ < 0) return;
    const std::string record = formatRecord(message, level, nowLocal());
    std::lock_guard lock(mutex_);
    struct stat named{};
    if (::stat(fileName_.c_str(), &named) != 0) return;  // removed while running: not written until it is back
    struct stat open{};
    // Device and inode together tell whether the name still leads to the file held open; after a
    // rename or replacement the descriptor would go on writing to the old one.
    if (::fstat(fd_, &open) != 0 || open.st_ino != named.st_ino || open.st_dev != named.st_dev) {
        // A new file of that name: write there, as the name is what counts.
        const int fd = ::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        // The old descriptor is closed only once the new one is there, so a failed open leaves fd_
        // valid for the next try.
        if (fd < 0) return;
        ::close(fd_);
        fd_ = fd;
    }
    // A single write may take only part of the record, so the rest is sent until nothing is left.
    std::size_t done = 0;
    while (done < record.size()) {
        const ssize_t n = ::write(fd_, record.data() + done, record.size() - done);
        if (n <= 0) return;  // best effort
        done += static_cast<std::size_t>(n);
    }
}

// "a\r\nb\n" gives the records "a" and "b": a pair counts as one break and the last break adds no
// empty record. Blank lines in between do get a record, and so does an empty text.
void LogFile::writeLines(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        write(text.substr(start, end - start), LogInfo);
        if (end == text.size()) break;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        if (start == text.size()) break;
    }
}

void LogFile::logExceptionDetails(std::string_view name, const std::vector<std::string>& lines) {
    write("Exception: " + std::string(name), LogException);
    // Breaks inside a line become "-" here, before formatRecord would turn them into "; ".
    for (const auto& line : lines) write(replaceAll(line, "\r\n", "-"), LogTrace);
}

std::vector<std::string> LogFile::exceptionLines(const std::exception& e) {
    std::vector<std::string> lines{e.what()};
    if (const auto* own = dynamic_cast<const Error*>(&e)) {
        // The trace stored in the exception is preferred, as it shows where the error arose rather
        // than where it was caught.
        lines.insert(lines.end(), own->trace().begin(), own->trace().end());
    } else if (const auto* firebird = dynamic_cast<const fbapi::Error*>(&e); firebird && !firebird->raisedAt().empty()) {
        // Where the engine's failure was raised (a worker's, rethrown on the GUI thread), not where it is logged.
        const auto& at = firebird->raisedAt();
        const auto here = describeFrames(at.data(), static_cast<int>(at.size()), 1);
        lines.insert(lines.end(), here.begin(), here.end());
    } else {
        // Foreign exceptions carry no trace of their own: the place that reports them stands in.
        const auto here = captureStackTrace(2);
        lines.insert(lines.end(), here.begin(), here.end());
    }
    return lines;
}

void LogFile::logException(const std::exception& e) { logExceptionDetails(exceptionClassName(e), exceptionLines(e)); }

void LogFile::logSystemError(int code, std::string_view message) {
    if (!message.empty()) write(message, LogError);
    write("Код ошибки " + std::to_string(code), LogError);
    char buf[1024];
    // This form of strerror_r may return a fixed string and leave buf unused, so only the returned
    // pointer is read.
    const char* text = strerror_r(code, buf, sizeof buf);
    if (text && *text) write(leftCodePoints(text, 1023), LogError);
}

void LogFile::deleteOldLogs(bool enabledByUser, int days, const LocalDateTime& today) {
    if (!enabledByUser) return;
    if (days < 1) days = 7;
    LocalDateTime midnight = today;
    midnight.hour = midnight.minute = midnight.second = 0;
    // Counts whole days from midnight: on 10.03 at 15:30 with 7 days the limit is 03.03 00:00, so
    // a file last written on 02.03 at 23:59 goes and one from 03.03 stays.
    const LocalDateTime limitDay = fromDays(toDays(midnight) - days);
    const std::time_t limit = toTimeT(limitDay);
    write("Удаление лог-файлов старше " + std::to_string(days) + " дней (до " + formatDate(limitDay) + ")", LogStart);
    const auto slash = fileName_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : fileName_.substr(0, slash);
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return;
    // Names are gathered first and deleted afterwards, so the folder does not change under
    // readdir.
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() < 4 || !equalsNoCase(name.substr(name.size() - 4), ".log")) continue;
        const std::string path = folder + "/" + name;
        struct stat st{};
        // lstat judges a symbolic link by its own time, matching unlink, which removes the link
        // and not its target.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (st.st_mtime < limit) old.push_back(path);
    }
    for (const auto& path : old) {
        write("Удаление файла " + path, LogStart);
        if (::unlink(path.c_str()) != 0) write("Не удалось удалить файл " + path, LogError);
    }
}

}  // namespace corvane
