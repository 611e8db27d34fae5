/*
 * Packs a log and the settings into one archive and passes it to the desktop's mail program.
 * packLog returns the archive path, which mailCommand can take as its attachment beside the text
 * from mailBody, and openMail runs the resulting list. The steps share no state, so the caller
 * carries each result to the next. Packing failures raise Error, while openMail answers false.
 */
#include "corvane/app/core/error_report.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/text_util.h"

#include <archive.h>
#include <archive_entry.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

extern char** environ;

namespace corvane {

namespace {

constexpr const char* kRule = "===================================";

// A bare name gives ".", and a file in the root gives an empty string, so appending
// "/LastLogFile.log" forms a usable path in both cases.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty file still counts as read: streaming it sets the fail state on text, while only in is
// tested.
bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

bool writeWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a full disk shows in the state returned below.
    out.close();
    return static_cast<bool>(out);
}

struct ArchiveCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

void addEntry(archive* a, const std::string& name, const std::string& bytes) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size has to be known before the header is written, because libarchive takes no more data
    // for the entry than it declares.
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK ||
        (!bytes.empty() && archive_write_data(a, bytes.data(), bytes.size()) < 0))
        throw Error("Ошибка при упаковке лог файла: " + std::string(archive_error_string(a) ? archive_error_string(a) : name));
}

}  // namespace

std::string ErrorReport::blankPasswords(const std::string& settingsText) {
    std::string out;
    std::istringstream in(settingsText);
    std::string line;
    while (std::getline(in, line)) {
        // Only the first '=' ends the key, so "DbPassword=a=b" becomes "DbPassword=".
        const auto eq = line.find('=');
        if (eq != std::string::npos && line.find('[') != 0 &&
            lowerCase(line.substr(0, eq)).find("password") != std::string::npos)
            line.resize(eq + 1);
        out += line;
        out += '\n';
    }
    return out;
}

std::string ErrorReport::packLog(const std::string& logFile, const std::string& settingsFile) {
    const std::string copy = folderOf(logFile) + "/LastLogFile.log";
    std::string log;
    // The copy and the archive entry both come from this one read, so they match even if the log
    // grows meanwhile.
    if (!readWhole(logFile, log) || !writeWhole(copy, log))
        throw Error("Ошибка при упаковке лог файла: невозможно скопировать файл " + logFile);
    const std::string archivePath = folderOf(logFile) + "/LastLogFile.7z";
    // ENOENT only means that no earlier archive exists.
    if (::unlink(archivePath.c_str()) != 0 && errno != ENOENT)
        throw Error("Ошибка при упаковке лог файла: невозможно удалить файл " + archivePath);

    std::string settings;
    readWhole(settingsFile, settings);  // a missing settings file packs as empty
    std::unique_ptr<archive, ArchiveCloser> a(archive_write_new());
    if (archive_write_set_format_7zip(a.get()) != ARCHIVE_OK || archive_write_open_filename(a.get(), archivePath.c_str()) != ARCHIVE_OK)
        throw Error("Ошибка при упаковке лог файла: " + std::string(archive_error_string(a.get()) ? archive_error_string(a.get()) : archivePath));
    addEntry(a.get(), "LastLogFile.log", log);
    addEntry(a.get(), baseName(settingsFile), blankPasswords(settings));
    // The 7-Zip writer finishes its output on closing, so success is known only here; a failed
    // archive is removed.
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
        const std::string why = archive_error_string(a.get()) ? archive_error_string(a.get()) : archivePath;
        ::unlink(archivePath.c_str());
        throw Error("Ошибка при упаковке лог файла: " + why);
    }
    return archivePath;
}

std::string ErrorReport::mailBody(const std::string& date, const std::string& version, const std::string& details) {
    // Line feeds only: xdg-email makes every line end CR LF itself, and a CR of ours would
    // reach the mail doubled.
    std::string text = details;
    // Text "a\r\nb\rc" becomes "a\nb\nc": the CR of a pair is dropped, a lone one turns into a
    // line feed.
    for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos;) {
        if (at + 1 < text.size() && text[at + 1] == '\n')
            text.erase(at, 1);
        else
            text[at] = '\n';
    }
    return std::string(kRule) + "\nDate: " + date + "\nVersion: " + version + "\n" + kRule + "\n" + text;
}

std::vector<std::string> ErrorReport::mailCommand(const std::string& subject, const std::string& body,
                                                  const std::string& attachment) {
    // Each argument is its own element and no shell parses them, so spaces and quotes need no
    // escaping.
    std::vector<std::string> args{"xdg-email", "--utf8", "--subject", subject, "--body", body};
    if (!attachment.empty()) {
        args.emplace_back("--attach");
        args.push_back(attachment);
    }
    args.emplace_back(kSupportAddress);
    return args;
}

// The command must not be empty, since its first element names the program, searched for on PATH.
// argv borrows the strings, so command has to stay unchanged until the spawn returns.
bool ErrorReport::openMail(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace corvane
