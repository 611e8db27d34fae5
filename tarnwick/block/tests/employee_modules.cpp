/*
 * Unpacks Firebird's example script through a gzip pipe, cuts it into statements and keeps those
 * that create procedures, triggers or views. The whole text is read first, then scanned once while
 * the current terminator is tracked, because module bodies contain semicolons of their own. Each
 * kept statement starts at its first keyword, which lets the later prefix tests work.
 */
#include "employee_modules.h"

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tarnwick/block/utf8.h"

namespace tarnwick::block::test {

std::string EmployeeScript() {
  const char* path = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";
  // The deleter closes the pipe on every way out, and is not called for a null pointer.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((std::string("gzip -dc ") + path).c_str(), "r"),
                                          pclose);
  if (!p) throw std::runtime_error("cannot read employee.sql");
  std::string text;
  std::array<char, 65536> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) text.append(buf.data(), n);
  return text;
}

namespace {

// The statement without the white space and comments in front of it.
std::string StripLeading(const std::string& s) {
  // Loops because blanks and comments may alternate; text made only of them gives an empty string.
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    if (s.compare(i, 2, "/*") == 0) {
      const std::size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 2;
    } else if (s.compare(i, 2, "--") == 0) {
      const std::size_t e = s.find('\n', i);
      i = e == std::string::npos ? s.size() : e;
    } else {
      return s.substr(i);
    }
  }
}

}  // namespace

std::vector<std::string> SplitIsqlScript(const std::string& s) {
  std::vector<std::string> out;
  std::string term = ";";
  std::size_t start = 0, i = 0;
  while (i < s.size()) {
    if (s.compare(i, 2, "/*") == 0) {
      const std::size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 2;
    } else if (s.compare(i, 2, "--") == 0) {
      const std::size_t e = s.find('\n', i);
      i = e == std::string::npos ? s.size() : e;
    } else if (s[i] == '\'' || s[i] == '"') {
      // A doubled quote closes the literal and opens it again at once, so a terminator inside
      // 'a'';' stays hidden.
      const std::size_t e = s.find(s[i], i + 1);
      i = e == std::string::npos ? s.size() : e + 1;
    } else if (s.compare(i, term.size(), term) == 0) {
      // Text after the last terminator is never pushed.
      std::string stmt = StripLeading(s.substr(start, i - start));
      i += term.size();
      start = i;
      if (stmt.empty()) continue;
      const std::string upper = AsciiUpper(stmt);
      if (upper.rfind("SET TERM", 0) == 0) {
        // "SET TERM" has 8 characters: "SET TERM ^ " leaves " ^ ", tb is 1, te is 2 and the
        // terminator becomes "^".
        std::string t = stmt.substr(8);
        const std::size_t tb = t.find_first_not_of(" \t\r\n");
        const std::size_t te = t.find_first_of(" \t\r\n", tb);
        term = t.substr(tb, te == std::string::npos ? std::string::npos : te - tb);
        continue;
      }
      out.push_back(stmt);
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<std::string> EmployeeModules() {
  std::vector<std::string> r;
  for (const auto& st : SplitIsqlScript(EmployeeScript())) {
    // Only the first 40 characters are upper-cased, enough for the longest prefix tested.
    const std::string u = AsciiUpper(st.substr(0, 40));
    if (u.rfind("CREATE PROCEDURE", 0) == 0 || u.rfind("CREATE TRIGGER", 0) == 0 ||
        u.rfind("CREATE VIEW", 0) == 0)
      r.push_back(st);
  }
  return r;
}

}  // namespace tarnwick::block::test
