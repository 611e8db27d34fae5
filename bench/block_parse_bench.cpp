// Parse speed of the block language: a generated 10,000-statement block and every module of
// Firebird's employee.sql, each parsed 100 times. Prints MB of source per second beside the
// goal (2 MB/s) and beside the scanner alone, measured in the same run.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tarnwick/block/parse.h"
#include "tarnwick/block/scanner.h"
#include "tarnwick/block/tests/employee_modules.h"

using namespace tarnwick::block;
using Clock = std::chrono::steady_clock;

namespace {

std::string GeneratedBlock(int statements) {
  std::string b =
      "EXECUTE UVABLOCK (p INTEGER) RETURNS (r VARCHAR(100))\nAS\n"
      "  DECLARE i INTEGER = 0;\n  DECLARE s VARCHAR(200) = '';\n  DECLARE n NUMERIC(18, 4);\n"
      "BEGIN\n";
  for (int k = 0; k < statements; ++k) {
    const std::string n = std::to_string(k);
    switch (k % 8) {
      case 0: b += "  i = i + " + n + " * (p - 1) / 3;\n"; break;
      case 1: b += "  s = uvac_Copy(s || 'x" + n + "', 1, 50);\n"; break;
      case 2: b += "  IF (i > " + n + " AND s <> '') THEN r = s; ELSE r = NULL;\n"; break;
      case 3: b += "  SELECT COUNT(*) FROM employee WHERE emp_no = :i AND dept_no IN (1, 2, 3) INTO :n;\n"; break;
      case 4: b += "  INSERT INTO log_table (id, note, stamp) VALUES (:i, 'note " + n + "', CURRENT_TIMESTAMP);\n"; break;
      case 5: b += "  UPDATE log_table SET note = :s WHERE id = " + n + ";\n"; break;
      case 6: b += "  WHILE (i < " + n + ") DO BEGIN i = i + 1; IF (i = 7) THEN BREAK; END\n"; break;
      default: b += "  /* step " + n + " */ uvac_Progress('step ' || " + n + ");\n"; break;
    }
  }
  return b + "END\n";
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main() {
  const std::string block = GeneratedBlock(10000);
  const std::vector<std::string> modules = tarnwick::block::test::EmployeeModules();
  constexpr int kRounds = 100;

  std::size_t bytes = 0, errors = 0;
  const auto t0 = Clock::now();
  for (int r = 0; r < kRounds; ++r) {
    auto ctx = ParseUVABlock(block, 3, 0);
    errors += static_cast<std::size_t>(ctx->Errors.GetErrorCount());
    bytes += block.size();
    for (const auto& m : modules) {
      auto mc = ParsePSQLModule(m, 3, 13);
      errors += static_cast<std::size_t>(mc->Errors.GetErrorCount());
      bytes += m.size();
    }
  }
  const auto t1 = Clock::now();

  // Reference: the scanner alone over the same texts.
  const TKeywordList blockWords = ParseKeywords(0, 3, true, false);
  const TKeywordList sqlWords = ParseKeywords(13, 3, false, false);
  std::size_t tokens = 0;
  const auto t2 = Clock::now();
  for (int r = 0; r < kRounds; ++r) {
    tokens += ScanText(block, blockWords, {3, 0}).size();
    for (const auto& m : modules) tokens += ScanText(m, sqlWords, {3, 13}).size();
  }
  const auto t3 = Clock::now();

  const double mb = static_cast<double>(bytes) / 1e6;
  const double parse = mb / Seconds(t0, t1), scan = mb / Seconds(t2, t3);
  std::printf("block parse benchmark: %zu statements + %zu employee.sql modules, %d rounds, %.1f MB\n",
              static_cast<std::size_t>(10000), modules.size(), kRounds, mb);
  std::printf("  parse errors (expect 0): %zu, tokens per round: %zu\n", errors, tokens / kRounds);
  std::printf("  parser:            %8.2f MB/s\n", parse);
  std::printf("  goal:              %8.2f MB/s   ratio %.1fx\n", 2.0, parse / 2.0);
  std::printf("  scanner alone:     %8.2f MB/s   parser/scanner %.2f\n", scan, parse / scan);
  return errors == 0 ? 0 : 1;
}
