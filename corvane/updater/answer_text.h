#pragma once
// Reading the update service's answers: texts of lines, "name=value" values,
// the session cookie of the raw response headers.
#include <string>
#include <string_view>
#include <vector>

namespace corvane::updater {

// The session cookie's name.
inline constexpr std::string_view kSessionCookie = "PHPSESSID";

std::vector<std::string> answerLines(std::string_view answer);

// An answer's bytes as UTF-8 text: read in the encoding it declares (its XML
// declaration, or a UTF-8 byte-order mark), else in the service's code page
// (windows-1251). A byte that encoding does not define becomes U+FFFD.
std::string decodeAnswer(std::string_view bytes);

// The value after the first "=" of the last line that contains name; false
// when no such line has a "=". The value is not trimmed.
bool getAnswerValue(std::string_view answer, std::string_view name, std::string& value);

// The value of the cookie named name in the Set-Cookie lines of raw headers
// (the last one wins); false when none sets it.
bool extractSessionId(std::string_view rawHeaders, std::string& id, std::string_view name = kSessionCookie);

// The answer's first word (after a UTF-8 byte-order mark and blanks) is
// "success": an answer "failure ... success" is no success.
bool isSuccess(std::string_view answer);
// The answer starts with "failure" at its first character.
bool startsWithFailure(std::string_view answer);
// text stands in answer at its second character or later.
bool containsAfterStart(std::string_view answer, std::string_view text);

// The id as it may stand in the log: its first two characters and stars.
std::string maskSessionId(std::string_view id);

// A proxy text without its scheme ("http://") and its "http=" prefix, trimmed.
void stripProxyScheme(std::string& text);
// A proxy text as it may stand in the log: a password before "@" as stars.
std::string maskProxyCredentials(std::string_view text);

// Whole number: leading blanks allowed, nothing after the digits; 32-bit.
bool parseWholeNumber(std::string_view text, long long& value);

// The first count code points of UTF-8 text.
std::string cutCodePoints(std::string_view text, std::size_t count);

}  // namespace corvane::updater

namespace corvane::updater {

// application/x-www-form-urlencoded form of a value (blanks as "+").
std::string formEncode(std::string_view value);

// "hh:nn" or "hh:nn:ss" (hours 0-23); false otherwise.
bool isTimeOfDay(std::string_view text);
// A time of day in the program's long time form "hh:nn:ss" (the text itself when it is none).
std::string longTimeText(std::string_view timeOfDay);

}  // namespace corvane::updater
