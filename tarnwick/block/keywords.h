#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The keyword tables of the block language. Which words are keywords depends on the server kind
// (0 svUnknown .. 14 svIB2009) and the SQL dialect; a word that is no keyword scans as an
// identifier, so the forms that begin with it are unavailable and the name stays usable.
namespace tarnwick::block {

// A sorted list of upper-case words, each with its token code. Adding a word that is already
// present changes nothing.
class TKeywordList {
 public:
  void AddKeyword(std::string_view word, int code);
  // The token code of an upper-case word, or 0 when it is no keyword.
  int Find(std::string_view upperWord) const;
  bool Contains(std::string_view upperWord) const { return Find(upperWord) != 0; }
  std::vector<std::string> Words() const;
  std::size_t Count() const { return words_.size(); }
  std::size_t MaxLength() const { return maxLength_; }

 private:
  std::map<std::string, int, std::less<>> words_;
  std::size_t maxLength_ = 0;
};

// The SQL and procedural words of a server kind and dialect (the script engine builds its own
// keyword list with it too).
void AddSQLKeywords(TKeywordList& list, int serverKind, int dialect);
// The same words as a plain list, for the script engine's keyword provider.
std::vector<std::string> SQLKeywords(int serverKind, int dialect);
// The words of the block language itself.
void AddBlockKeywords(TKeywordList& list);

}  // namespace tarnwick::block
