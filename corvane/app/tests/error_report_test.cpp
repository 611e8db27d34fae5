// The error report's archive, judged by 7z; the mail command; time-of-day texts.
#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/error_report.h"
#include "corvane/app/tests/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace corvane::testing {
namespace {

// Returns what the command prints. The exit status is dropped and a failed popen gives an empty
// string, so callers judge by the text. The unique_ptr calls pclose on leaving.
std::string run(const std::string& cmd) {
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(cmd.c_str(), "r"), &pclose);
    std::string out;
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while (pipe && (n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

// The entry names `7z l -slt` lists.
std::vector<std::string> entries(const std::string& archive) {
    std::vector<std::string> names;
    // The single quotes keep a path with spaces in one piece; a path that itself holds a single
    // quote would break the command.
    const std::string listing = run("7zz l -slt '" + archive + "'");
    std::size_t pos = 0;
    // The listing's header has a "Path = " line for the archive itself. Only those after the row
    // of dashes name entries.
    bool pastHeader = false;
    // Each round finds a line break, steps past it and takes the text up to the next one. The
    // first line of the listing is therefore never examined.
    while ((pos = listing.find('\n', pos)) != std::string::npos) {
        ++pos;
        const auto end = listing.find('\n', pos);
        const std::string line = listing.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.rfind("----------", 0) == 0) pastHeader = true;
        if (pastHeader && line.rfind("Path = ", 0) == 0) names.push_back(line.substr(7));
    }
    // Sorted, so callers need not know the order in which entries were packed.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ErrorReport, ArchiveHoldsTheLogCopyAndTheSettingsWithoutPasswords) {
    TempFolder dir;
    std::filesystem::create_directories(dir.file("Logs"));
    const std::string log = dir.file("Logs/msg20261213.log");
    const std::string logText = "+ 13.12.2026 09:31:50 Запуск программы v.1.0.0.0\n! 13.12.2026 09:32:00 Exception: x\n";
    writeFile(log, logText);
    const std::string ini = dir.file("Corvane.ini");
    writeFile(ini, "[Proxy]\nProxyHost=proxy\nProxyPassword=c2VjcmV0MQ==\n[KWService]\nServiceUser=u@x\n"
                   "ServicePassword=c2VjcmV0Mg==\n[Database]\nDatabasePassword=c2VjcmV0Mw==\n");
    // Not a valid archive, and it sits exactly where the new one goes: packLog must replace it,
    // not add to it.
    writeFile(dir.file("Logs/LastLogFile.7z"), "an older report");

    const std::string archive = ErrorReport::packLog(log, ini);
    EXPECT_EQ(archive, dir.file("Logs/LastLogFile.7z"));
    // The plain copy stays in the folder next to the archive after packing.
    EXPECT_EQ(readFile(dir.file("Logs/LastLogFile.log")), logText);
    EXPECT_EQ(entries(archive), (std::vector<std::string>{"Corvane.ini", "LastLogFile.log"}));
    // -so sends the entry to standard output, and stderr is discarded so that messages cannot mix
    // with the compared text.
    EXPECT_EQ(run("7zz x -so '" + archive + "' LastLogFile.log 2>/dev/null"), logText);
    const std::string settings = run("7zz x -so '" + archive + "' Corvane.ini 2>/dev/null");
    EXPECT_NE(settings.find("ProxyHost=proxy\n"), std::string::npos);
    EXPECT_NE(settings.find("ServiceUser=u@x\n"), std::string::npos);
    // The key remains with an empty value; only the password itself is taken out.
    EXPECT_NE(settings.find("ServicePassword=\n"), std::string::npos);
    // Searched without the closing "==", so a value that merely lost its padding would still be
    // found.
    for (const char* secret : {"c2VjcmV0MQ", "c2VjcmV0Mg", "c2VjcmV0Mw"}) EXPECT_EQ(settings.find(secret), std::string::npos);
}

TEST(ErrorReport, ACopyThatCannotBeWrittenGivesTheDesignedText) {
    TempFolder dir;
    // A folder of that name stops the copy even for a user whom file permissions would not stop.
    std::filesystem::create_directories(dir.file("Logs/LastLogFile.log"));  // a folder where the copy should go
    const std::string log = dir.file("Logs/msg20261213.log");
    writeFile(log, "x\n");
    try {
        ErrorReport::packLog(log, dir.file("Corvane.ini"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The text names the log being copied, not the place it was to be copied to.
        EXPECT_EQ(std::string(e.what()), "Ошибка при упаковке лог файла: невозможно скопировать файл " + log);
    }
}

TEST(ErrorReport, AMissingLogIsACopyFailure) {
    TempFolder dir;
    // Here neither the log nor its folder exists.
    EXPECT_THROW(ErrorReport::packLog(dir.file("Logs/none.log"), dir.file("Corvane.ini")), Error);
}

TEST(ErrorReport, MailBodyAndCommand) {
    // CR LF and a lone CR both become one LF, so "boom\r\n\r\nreason" keeps its blank line and
    // "reason\rframe" is split in two.
    EXPECT_EQ(ErrorReport::mailBody("13.12.2026", "1.0.0.0", "boom\r\n\r\nreason\rframe\nframe"),
              "===================================\nDate: 13.12.2026\nVersion: 1.0.0.0\n"
              "===================================\nboom\n\nreason\nframe\nframe");
    const auto cmd = ErrorReport::mailCommand("s", "b", "/tmp/LastLogFile.7z");
    EXPECT_EQ(cmd, (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "s", "--body", "b", "--attach",
                                             "/tmp/LastLogFile.7z", kSupportAddress}));
    // Nine words with an attachment; an empty path drops both "--attach" and the path, which
    // leaves seven.
    EXPECT_EQ(ErrorReport::mailCommand("s", "b", "").size(), 7u);
}

// The real xdg-email, with a mail program of the test as the desktop's mailto handler: every
// line of the mail ends in one CR LF, none in CR CR LF.
TEST(ErrorReport, TheMailProgramGetsEveryLineEndOnce) {
    TempFolder dir;
    std::filesystem::create_directories(dir.file("data/applications"));
    std::filesystem::create_directories(dir.file("config"));
    const std::string url = dir.file("url.txt");
    // The script saves its first argument, the mailto address, and printf '%s' adds no line end of
    // its own.
    writeFile(dir.file("catch.sh"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + url + "'\n");
    // A newly written file is normally not executable, and the desktop entry has to run it.
    std::filesystem::permissions(dir.file("catch.sh"), std::filesystem::perms::owner_all);
    writeFile(dir.file("data/applications/catch.desktop"),
              "[Desktop Entry]\nType=Application\nName=Catch\nExec=" + dir.file("catch.sh") +
                  " %u\nMimeType=x-scheme-handler/mailto;\n");
    writeFile(dir.file("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/mailto=catch.desktop\n");
    // Unsetting the desktop variables keeps xdg-email from choosing a desktop's own mail tool by
    // them, and the two XDG folders lead it to the handler written above instead of the user's.
    const std::string command = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID"
                                " XDG_DATA_HOME='" + dir.file("data") + "' XDG_CONFIG_HOME='" + dir.file("config") +
                                "' DISPLAY=:0 ";
    const auto args = ErrorReport::mailCommand("s", ErrorReport::mailBody("13.12.2026", "1.0.0.0", "boom\r\nframe"), "");
    std::string line = command;
    // The body contains line breaks, which the shell keeps as they are inside single quotes. None
    // of the arguments may contain a single quote.
    for (const std::string& a : args) line += "'" + a + "' ";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    const std::string mail = readFile(url);
    EXPECT_NE(mail.find("Version%3A%201.0.0.0%0D%0A"), std::string::npos) << mail;
    // mailBody has reduced the CR LF to LF, so the %0D seen here was added on the way to the mail
    // program. Had the body kept its CR, the result would be %0D%0D%0A.
    EXPECT_NE(mail.find("boom%0D%0Aframe"), std::string::npos) << mail;
    EXPECT_EQ(mail.find("%0D%0D"), std::string::npos) << mail;
}

TEST(TimeOfDay, Texts) {
    struct Case {
        const char* text;
        int h, m, s;
        bool ok;
    };
    // Seconds may be left out and count as 0, outer spaces are ignored and a one-digit hour is
    // accepted. Refused are hour 24, minute 60, a sign, a missing or empty part, a fourth part and
    // a three-digit hour.
    const Case cases[] = {{"03:15", 3, 15, 0, true},   {"23:59:59", 23, 59, 59, true}, {" 7:05:01 ", 7, 5, 1, true},
                          {"24:00", 0, 0, 0, false},   {"12:60", 0, 0, 0, false},      {"12", 0, 0, 0, false},
                          {"-1:05", 0, 0, 0, false},   {"12:05:", 0, 0, 0, false},     {"1:2:3:4", 0, 0, 0, false},
                          {"", 0, 0, 0, false},        {"ab:cd", 0, 0, 0, false},      {"123:00", 0, 0, 0, false}};
    for (const auto& c : cases) {
        const auto t = parseTimeOfDay(c.text);
        // ASSERT ends the test at the first wrong verdict; the numbers are compared only when a
        // time was returned.
        ASSERT_EQ(t.has_value(), c.ok) << c.text;
        if (t) {
            EXPECT_EQ((std::array<int, 3>{t->hour, t->minute, t->second}), (std::array<int, 3>{c.h, c.m, c.s})) << c.text;
        }
    }
}

}  // namespace
}  // namespace corvane::testing
