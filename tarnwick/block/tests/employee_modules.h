#pragma once
#include <string>
#include <vector>

namespace tarnwick::block::test {

struct ScriptStatement {
  std::string Text;
};

// Splits an isql script into statements, following SET TERM; quotes and comments are kept.
std::vector<std::string> SplitIsqlScript(const std::string& script);
// The CREATE PROCEDURE, CREATE TRIGGER and CREATE VIEW statements of employee.sql, in order.
std::vector<std::string> EmployeeModules();
// The text of employee.sql from the examples package.
std::string EmployeeScript();

}  // namespace tarnwick::block::test
