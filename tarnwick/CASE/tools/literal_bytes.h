#pragma once
// The bytes of the text literals of a stored source. The catalog keeps a source's text in UTF-8
// but compiles each literal in the set of the client that wrote it: in a database of set NONE an
// 8-bit client's 'пусто' is stored and compared as its 8-bit bytes, and a UTF-8 script that
// writes it again as 'пусто' makes other bytes. The compiled form (BLR) holds each literal's set
// and bytes, so a source can write them again as `_WIN1251 x'EFF3F1F2EE'`.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::model {

struct StoredLiteral {
    int charset = 0;  // Firebird character set id
    std::string bytes;
};

// The text literals of a compiled form (blr_literal of type blr_text2), in the order they stand.
std::vector<StoredLiteral> BlrTextLiterals(std::string_view blr);

struct KeptLiterals {
    std::string text;
    std::vector<std::string> unknown;  // literals beyond ASCII whose bytes the compiled form does not show
};

// The source with each '...' or q'...' literal beyond ASCII that the compiled form holds in an
// 8-bit set written as `_SET x'..'`, where a UTF-8 script would give it other bytes: in a database
// of set NONE (elsewhere a replay's UTF-8 literal reaches the columns as the same letters), or when
// the literal has an introducer (its UTF-8 text would be read as that set's bytes). In dialect 1 a
// "..." is a literal too. In an expression (no default) in a database of set NONE an ASCII literal
// compiled in an 8-bit set keeps that set as well: it meets NONE values' 8-bit bytes as its letters.
KeptLiterals KeepLiteralBytes(std::string_view source, const std::vector<StoredLiteral>& stored, int databaseSet,
                              bool dialect1 = false, bool expression = true);

}  // namespace tarnwick::model
