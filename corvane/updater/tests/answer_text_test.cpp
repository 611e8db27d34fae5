// Reading the service's answers and the small texts of the protocol.
#include "corvane/updater/answer_text.h"

#include <gtest/gtest.h>

namespace corvane::updater {
namespace {

TEST(AnswerText, ValuesTakeTheLastMatchingLine) {
    std::string v;
    EXPECT_TRUE(getAnswerValue("success\r\ncoll_time=10:00\r\ncoll_time=11:00\r\n", "coll_time", v));
    EXPECT_EQ(v, "11:00");
    // Lines may end in a bare \n as well as \r\n.
    EXPECT_TRUE(getAnswerValue("success\npackage_cnt= 2 \n", "package_cnt", v));
    EXPECT_EQ(v, " 2 ");  // not trimmed
    // A name without "=" has no value, and neither has an empty answer: both give false.
    EXPECT_FALSE(getAnswerValue("success\nrow_cnt\n", "row_cnt", v));
    EXPECT_FALSE(getAnswerValue("", "x", v));
}

TEST(AnswerText, SessionCookieIsFoundByName) {
    std::string id;
    // The header name matches in any case, the lang cookie is passed over and the value stops at
    // the semicolon.
    EXPECT_TRUE(extractSessionId("HTTP/1.1 200 OK\r\nSet-Cookie: lang=ru; path=/\r\nset-cookie: PHPSESSID=abc123; "
                                 "path=/\r\nContent-Length: 3\r\n",
                                 id));
    EXPECT_EQ(id, "abc123");
    EXPECT_FALSE(extractSessionId("HTTP/1.1 200 OK\r\nSet-Cookie: lang=ru\r\n", id));
    // The header's name decides: another header that mentions both words sets no session.
    EXPECT_FALSE(extractSessionId("HTTP/1.1 200 OK\r\nX-Note: Set-Cookie PHPSESSID=zz\r\n", id));
}

TEST(AnswerText, SuccessIsTheFirstWord) {
    EXPECT_TRUE(isSuccess("success"));
    EXPECT_TRUE(isSuccess("  success\r\ncoll_time=1:00"));
    EXPECT_FALSE(isSuccess("failure: no success here"));
    EXPECT_TRUE(isSuccess("\xEF\xBB\xBFsuccess\r\ncoll_time=1:00"));  // a byte-order mark first
    EXPECT_FALSE(isSuccess("\xEF\xBB\xBF failure success"));
    // Only two of the mark's three bytes: a cut-off mark must not count as one or be read past its
    // end.
    EXPECT_FALSE(isSuccess("\xEF\xBB"));
    // The whole word is compared, not a prefix.
    EXPECT_FALSE(isSuccess("successful"));
    EXPECT_FALSE(isSuccess("(404) Not found"));
    EXPECT_TRUE(startsWithFailure("failure bad"));
    // Unlike isSuccess, no leading blanks are skipped here.
    EXPECT_FALSE(startsWithFailure(" failure"));
    EXPECT_TRUE(containsAfterStart("failure Too many connections", "Too many connections"));
    // A match at position 0 does not count.
    EXPECT_FALSE(containsAfterStart("Too many connections failure", "Too many connections"));
}

TEST(AnswerText, SmallTexts) {
    EXPECT_EQ(maskSessionId("abcdef"), "ab********");
    EXPECT_EQ(maskSessionId(""), "");
    // Encoding goes byte by byte: ё is D1 91 in UTF-8, hence two escapes, while a space becomes
    // "+".
    EXPECT_EQ(formEncode("p&ss word=ё"), "p%26ss+word%3D%D1%91");
    for (const char* t : {"03:00", "3:00", "23:59:59", " 10:00 "}) EXPECT_TRUE(isTimeOfDay(t)) << t;
    for (const char* t : {"", "24:00", "10", "10:60", "ab:cd", "10:00:00:00", "10:"}) EXPECT_FALSE(isTimeOfDay(t)) << t;
    EXPECT_EQ(longTimeText("3:05"), "03:05:00");
    EXPECT_EQ(longTimeText(" 23:59:07 "), "23:59:07");
    long long v = 0;
    EXPECT_TRUE(parseWholeNumber("  42", v));
    EXPECT_EQ(v, 42);
    // Eleven digits would fit a long long, yet they are refused: the accepted range is narrower
    // than the type. Trailing blanks are refused too, though leading ones pass.
    for (const char* t : {"", "42 ", "4x", "1 OR 1=1", "99999999999", "1.5"}) EXPECT_FALSE(parseWholeNumber(t, v)) << t;
    // Three letters here are six bytes, so a cut by bytes would give another result.
    EXPECT_EQ(cutCodePoints("Привет", 3), "При");
    EXPECT_EQ(cutCodePoints("ab", 5), "ab");
}

}  // namespace
}  // namespace corvane::updater
