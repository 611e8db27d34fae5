// Acceptance: every procedure, trigger and view of Firebird's example database parses as a PSQL
// module for Firebird with the designed warnings, and the tables, procedures and generators
// each one uses are those that Firebird itself records in RDB$DEPENDENCIES.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "employee_modules.h"
#include "tarnwick/block/parse.h"
#include "tarnwick/block/utf8.h"
#include "test_util.h"

namespace tarnwick::block {
namespace {

constexpr int kFirebird = 13;  // svFB25, the newest server kind the parser knows

class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "blockempXXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    path_ = t;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string RunIsql(const std::filesystem::path& script) {
  const std::string cmd = "/usr/bin/isql-fb -q -user SYSDBA -i '" + script.string() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  return out;
}

using Uses = std::set<std::pair<std::string, int>>;  // name, dbo kind

// Builds employee.fdb with isql-fb and reads what each module depends on.
std::map<std::string, Uses> DependenciesFromFirebird(const TempDir& dir) {
  const std::filesystem::path db = dir.Path() / "employee.fdb";
  std::string script = test::EmployeeScript();
  const std::string create = "create database 'employee.fdb'";
  const std::size_t at = script.find(create);
  if (at == std::string::npos) throw std::runtime_error("no CREATE DATABASE in employee.sql");
  // Created first and switched to asynchronous writes: the script's many commits would
  // otherwise wait for the disk each time.
  std::ofstream(dir.Path() / "create.sql") << "create database '" << db.string() << "';\n";
  RunIsql(dir.Path() / "create.sql");
  std::system(("/usr/bin/gfix -write async -user SYSDBA '" + db.string() + "'").c_str());
  script.replace(at, create.size(), "connect '" + db.string() + "'");
  std::ofstream(dir.Path() / "employee.sql") << script;
  RunIsql(dir.Path() / "employee.sql");

  std::ofstream(dir.Path() / "deps.sql")
      << "connect '" << db.string() << "';\nset list on;\n"
      << "select trim(rdb$dependent_name) as dep, trim(rdb$depended_on_name) as obj, "
         "rdb$depended_on_type as typ from rdb$dependencies "
         "where rdb$depended_on_type in (0, 1, 5, 14) and rdb$dependent_name not starting 'RDB$' "
         "and rdb$dependent_name not starting 'CHECK_';\n";
  std::istringstream out(RunIsql(dir.Path() / "deps.sql"));
  std::map<std::string, Uses> deps;
  std::string line, dep, obj;
  while (std::getline(out, line)) {
    std::istringstream l(line);
    std::string key, value;
    l >> key >> value;
    if (key == "DEP") dep = value;
    else if (key == "OBJ") obj = value;
    else if (key == "TYP") {
      const int t = std::stoi(value);
      deps[dep].insert({obj, t == 5 ? dbo::Procedure : t == 14 ? dbo::Generator : dbo::Table});
    }
  }
  return deps;
}

// What a module uses by our parse: its used tables, procedures and generators; a trigger that
// reads or writes NEW or OLD fields also uses its table.
Uses UsesOf(const TParseContext& ctx) {
  Uses r;
  for (const auto& o : ctx.UsedObjects)
    if (o.Tag == dbo::Table || o.Tag == dbo::Procedure || o.Tag == dbo::Generator)
      r.insert({o.Text, static_cast<int>(o.Tag)});
  for (const auto& v : ctx.Vars)
    if (!ctx.RelationName.empty() &&
        (v->Name.rfind("NEW.", 0) == 0 || v->Name.rfind("OLD.", 0) == 0))
      r.insert({ctx.RelationName, dbo::Table});
  return r;
}

TEST(EmployeeExample, ModulesParseWithTheDesignedWarningsAndFirebirdsDependencies) {
  const std::vector<std::string> modules = test::EmployeeModules();
  ASSERT_EQ(modules.size(), 15u);

  const std::map<std::string, std::vector<std::string>> warnings = {
      {"ADD_EMP_PROJ", {"w27:Pointless SUSPEND - no output parameters"}},
      {"DELETE_EMPLOYEE",
       {"w27:Pointless SUSPEND - no output parameters", "w27:Pointless SUSPEND - no output parameters"}},
      {"MAIL_LABEL", {"w3:Variable 'CNT' declared, but never used"}},
      {"SHIP_ORDER",
       {"w27:Pointless SUSPEND - no output parameters", "w27:Pointless SUSPEND - no output parameters",
        "w27:Pointless SUSPEND - no output parameters", "w27:Pointless SUSPEND - no output parameters",
        "w29:Value assigned to 'ANY_PO' never used"}},
  };

  TempDir dir;
  const auto deps = DependenciesFromFirebird(dir);
  ASSERT_GE(deps.size(), 13u) << "isql-fb did not build employee.fdb";

  for (const std::string& m : modules) {
    auto ctx = ParsePSQLModule(m, 3, kFirebird);
    SCOPED_TRACE(ctx->ModuleName);
    EXPECT_EQ(ctx->Errors.GetErrorCount(), 0);
    auto w = warnings.find(ctx->ModuleName);
    EXPECT_EQ(test::Messages(*ctx), w == warnings.end() ? std::vector<std::string>{} : w->second);
    auto d = deps.find(ctx->ModuleName);
    EXPECT_EQ(UsesOf(*ctx), d == deps.end() ? Uses{} : d->second);

    // The same module with CR LF line ends gives the same statements.
    std::string crlf;
    for (char c : m) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto other = ParsePSQLModule(crlf, 3, kFirebird);
    EXPECT_EQ(test::Kinds(*other), test::Kinds(*ctx));
    EXPECT_EQ(test::Messages(*other), test::Messages(*ctx));
  }
}

}  // namespace
}  // namespace tarnwick::block
