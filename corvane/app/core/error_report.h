#pragma once
// The error report a user may mail to the maker: the day's log copied to
// "LastLogFile.log" and packed with the settings file into "LastLogFile.7z"
// beside it, then handed to the desktop's mail program with xdg-email.
#include <string>
#include <vector>

namespace corvane {

// Where the maker is reached; the about box, the report and the feedback command share them.
inline constexpr const char* kSupportAddress = "support@velmar.example";
inline constexpr const char* kAuthorAddress = "author@velmar.example";
inline constexpr const char* kMakerSite = "https://www.velmar.example";
inline constexpr const char* kFeedbackPage = "https://www.velmar.example/feedback.x?product=Velmar";

class ErrorReport {
public:
    // Copies logFile to "LastLogFile.log" in its folder and packs the copy and the
    // settings file (every password value blanked) into "LastLogFile.7z", replacing an
    // older archive. Answers the archive's path; raises corvane::Error with the
    // designed texts when the copy or the removal of the old archive fails.
    static std::string packLog(const std::string& logFile, const std::string& settingsFile);

    // The settings text with the value of every key whose name holds "password" emptied.
    static std::string blankPasswords(const std::string& settingsText);

    // "===...\nDate: dd.mm.yyyy\nVersion: v\n===...\n" and the details, every line ending in a
    // line feed (xdg-email turns them into CR LF).
    static std::string mailBody(const std::string& date, const std::string& version, const std::string& details);

    // The argument list of xdg-email for a mail to kSupportAddress (attachment may be empty).
    static std::vector<std::string> mailCommand(const std::string& subject, const std::string& body,
                                                const std::string& attachment);
    // Starts xdg-email and waits for it; false when it could not start or failed.
    static bool openMail(const std::vector<std::string>& command);
};

}  // namespace corvane
