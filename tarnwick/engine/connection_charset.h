#pragma once
// Text between a connection's character set and UTF-8: the one way every reader and writer of
// both programs takes when a text crosses that border.
//
// A connection with a set (lc_ctype WIN1251, UTF8 ...) sends and takes every text in that set.
// One without (lc_ctype NONE, or none given) sends each column's text in the column's own set,
// system tables (names, sources, descriptions) in UTF-8, and stores what it is sent unchanged:
// there the column's own set, as the server describes the column (fbapi::Column::charset),
// decides. Bytes of set NONE or OCTETS are no text of a known set and pass unchanged.
#include <stdexcept>
#include <string>
#include <string_view>

namespace fbapi {
class Database;
struct Column;
}  // namespace fbapi

namespace tarnwick {

// A text that is no text of its set, or holds a character the other set lacks.
class CharsetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Firebird character set ids of the sets every caller names.
constexpr int kCharsetNone = 0;
constexpr int kCharsetOctets = 1;
constexpr int kCharsetAscii = 2;
constexpr int kCharsetUnicodeFss = 3;
constexpr int kCharsetUtf8 = 4;
constexpr int kCharsetWin1251 = 52;

// The id of a Firebird set name ("WIN1251" -> 52, "UTF-8" -> 4); -1 when unknown.
int CharsetId(std::string_view firebirdName);
// Bytes of one Firebird set as another; unchanged when either is NONE or OCTETS or both read alike.
// Raises CharsetError naming both sets.
std::string RecodeCharset(std::string_view text, int fromCharset, int toCharset);

class ConnectionCharset {
public:
    ConnectionCharset() = default;  // UTF8
    // A connection's lc_ctype; "" and NONE give a connection without a set.
    explicit ConnectionCharset(std::string_view lcCtype);
    static ConnectionCharset Of(const fbapi::Database& db);

    bool HasSet() const noexcept { return id_ != kCharsetNone; }
    bool IsUtf8() const noexcept { return id_ == kCharsetUtf8 || id_ == kCharsetUnicodeFss; }
    int Id() const noexcept { return id_; }
    // "WIN1251", "UTF8", "NONE".
    std::string Name() const;

    // The set a text of a column with that described set (-1: a name, statement text or other text
    // of the connection itself) comes in and is taken in: the connection's when it has one, else the
    // column's own; a text of no column over a connection without a set is UTF-8, as system tables give it.
    int SetOf(int columnCharset = -1) const noexcept;
    int SetOf(const fbapi::Column& column) const noexcept;

    // A text as the connection sent it, in UTF-8.
    std::string ToUtf8(std::string_view text, int columnCharset = -1) const;
    // A UTF-8 text as the connection takes it.
    std::string FromUtf8(std::string_view utf8, int columnCharset = -1) const;
    // A UTF-8 statement text as the connection takes it: in its set, a character the set lacks an
    // error that names it. Over one without a set the text stays UTF-8 and each literal holding
    // more than ASCII says so (_UTF8 '...'), so that the server takes it into the column's own set
    // as it takes a bound value; in dialect 1 a "..." literal too (in dialect 3 it is a name).
    // Bytes that are no UTF-8 pass as they stand.
    std::string SqlFromUtf8(std::string_view sql, int dialect = 3) const;
    // The same for a reader that must not fail (the host's callbacks): a text that is no text of
    // its set passes as it stands.
    std::string ToUtf8OrAsIs(std::string_view text, int columnCharset = -1) const;
    // A text this connection sent, as the other connection takes it for a column of that set there.
    std::string To(const ConnectionCharset& other, std::string_view text, int columnCharset = -1,
                   int otherColumnCharset = -1) const;

private:
    int id_ = kCharsetUtf8;
};

}  // namespace tarnwick
