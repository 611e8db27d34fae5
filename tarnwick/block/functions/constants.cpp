/*
 * Serves the block language's predefined constants and reserved words from two tables, each built
 * on first use by a function-local static, so initialization is thread-safe and later calls only
 * read. Each table keeps a list in insertion order for callers that walk it and a second,
 * upper-cased index for lookups. The lookup functions upper-case the name they are given in the
 * same way, which is what makes matching ignore case. The reserved words come from the script
 * engine's list, so a change there shows up here too.
 */
#include "tarnwick/block/functions/constants.h"

#include <algorithm>
#include <map>

#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/keyword_list.h"

namespace tarnwick::block {

namespace {

// The list keeps names as written and in order, while the map is keyed by the upper-cased name;
// both are filled together by one lambda, so they hold the same values.
struct ConstantTable {
  std::vector<TBlockConstant> list;
  std::map<std::string, std::int32_t, std::less<>> byUpperName;
};

const ConstantTable& Constants() {
  static const ConstantTable table = [] {
    ConstantTable t;
    auto add = [&t](const char* name, std::int64_t value) {
      // The detour through uint32 keeps the low 32 bits and reads them as signed: 0x80000000
      // becomes -2147483648 and 0x80000001 becomes -2147483647, while 65535 stays as it is.
      const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
      t.list.push_back({name, v});
      // emplace keeps the first entry for a name, so a constant added twice would appear twice in
      // the list but be looked up with its first value.
      t.byUpperName.emplace(AsciiUpper(name), v);
    };
    add("fmCreate", 65535); add("fmOpenRead", 0); add("fmOpenWrite", 1);
    add("fmOpenReadWrite", 2); add("fmShareCompat", 0); add("fmShareExclusive", 16);
    add("fmShareDenyWrite", 32); add("fmShareDenyRead", 48); add("fmShareDenyNone", 64);
    add("gfRecursiveSearch", 1); add("gfFullName", 2); add("gfAppend", 4);
    add("msoDontQuoteIdents", 1); add("msoIncludeDescriptions", 2);
    add("soFromBeginning", 0); add("soFromCurrent", 1); add("soFromEnd", 2);
    add("csvEmptyStringAsNull", 1);
    add("stfOverwrite", 0); add("stfAppend", 1);
    add("rfReplaceAll", 1); add("rfIgnoreCase", 2); add("rfRegExp", 3);
    add("HKEY_CLASSES_ROOT", 0x80000000); add("HKEY_CURRENT_USER", 0x80000001);
    add("HKEY_LOCAL_MACHINE", 0x80000002); add("HKEY_USERS", 0x80000003);
    add("HKEY_CURRENT_CONFIG", 0x80000005);
    add("httpReady", 0); add("httpNotConnected", 1); add("httpConnected", 2);
    add("httpDnsLookup", 3); add("httpDnsLookupDone", 4); add("httpWaitingHeader", 5);
    add("httpWaitingBody", 6); add("httpAborting", 7);
    add("pop3Ready", 0); add("pop3DnsLookup", 1); add("pop3Connecting", 2);
    add("pop3Connected", 3); add("pop3InternalReady", 4); add("pop3WaitingBanner", 5);
    add("pop3WaitingResponse", 6); add("pop3Abort", 7);
    add("typeInteger", 1); add("typeDouble", 2); add("typeString", 3); add("typeTimestamp", 4);
    add("typeDate", 5); add("typeTime", 6);
    add("etXLS", 0); add("etTXT", 1); add("etCSV", 2); add("etDIF", 3); add("etSYLK", 4);
    add("etHTML", 5); add("etXML", 6); add("etDBF", 7);
    add("erPDF", 0); add("erTXT", 1); add("erCSV", 2); add("erHTML", 3); add("erXLS", 4);
    add("erXML_XLS", 5); add("erRTF", 6); add("erBMP", 7); add("erJPEG", 8); add("erTIFF", 9);
    add("erGIF", 10);
    add("mrNone", 0); add("mrOk", 1); add("mrCancel", 2); add("mrAbort", 3); add("mrRetry", 4);
    add("mrIgnore", 5); add("mrYes", 6); add("mrNo", 7); add("mrAll", 8); add("mrNoToAll", 9);
    add("mrYesToAll", 10);
    add("mtWarning", 0); add("mtError", 1); add("mtInformation", 2); add("mtConfirmation", 3);
    add("mtCustom", 4);
    // Each mb value is a separate bit, so a sum stands for one set of buttons: 3 is mbYes with
    // mbNo, 12 is mbOK with mbCancel.
    add("mbYes", 1); add("mbNo", 2); add("mbOK", 4); add("mbCancel", 8); add("mbAbort", 16);
    add("mbRetry", 32); add("mbIgnore", 64); add("mbAll", 128); add("mbNoToAll", 256);
    add("mbYesToAll", 512); add("mbHelp", 1024);
    add("ctODBC", 0); add("ctInterBase", 1); add("ctFirebird", 2);
    add("loCaseSensitive", 1); add("loPartialKey", 2);
    add("svUnknown", 0); add("svIB5x", 1); add("svIB61", 2); add("svIB65", 3); add("svFB10", 4);
    add("svFB15", 5); add("svYA10", 6); add("svIB70", 7); add("svIB71", 8); add("svFB20", 9);
    add("svIB75", 10); add("svIB2007", 11); add("svFB21", 12); add("svFB25", 13);
    add("svIB2009", 14);
    add("dboDomain", 1); add("dboTable", 2); add("dboProcedure", 3); add("dboGenerator", 4);
    add("dboTrigger", 5); add("dboView", 6); add("dboFunction", 7); add("dboException", 8);
    add("dboRole", 9); add("dboIndex", 10); add("dboField", 11); add("dboDatabase", 12);
    add("atZip", 1); add("atGZip", 2); add("atBZip", 3); add("atTar", 4); add("atLha", 5);
    add("atCab", 6); add("atBlackHole", 7); add("atJar", 8);
    return t;
  }();
  return table;
}

struct WordTable {
  std::vector<std::string> list;
  std::vector<std::string> sortedUpper;
};

const WordTable& Words() {
  static const WordTable table = [] {
    WordTable t;
    // The script engine's reserved words but RDB$DB_KEY, which the block's list never held.
    for (const std::string& w : ScriptReservedWords())
      if (w != "RDB$DB_KEY") t.list.push_back(w);
    // Upper-casing has to come before sorting, because binary_search needs the order of the very
    // strings it compares; an underscore, for one, sorts after capitals but before small letters.
    for (const auto& w : t.list) t.sortedUpper.push_back(AsciiUpper(w));
    std::sort(t.sortedUpper.begin(), t.sortedUpper.end());
    return t;
  }();
  return table;
}

}  // namespace

const std::vector<TBlockConstant>& BlockConstants() { return Constants().list; }

std::optional<std::int32_t> FindBlockConstant(std::string_view name) {
  // Cutting an overlong name bounds the work of upper-casing it and cannot cause a false match,
  // since no constant's name comes near 1000 characters.
  if (name.size() > 1000) name = name.substr(0, 1000);
  const auto& m = Constants().byUpperName;
  auto it = m.find(AsciiUpper(name));
  if (it == m.end()) return std::nullopt;
  return it->second;
}

const std::vector<std::string>& BlockReservedWords() { return Words().list; }

bool IsBlockReservedWord(std::string_view word) {
  const auto& s = Words().sortedUpper;
  return std::binary_search(s.begin(), s.end(), AsciiUpper(word));
}

}  // namespace tarnwick::block
