// Debug aid: parses every module of employee.sql and prints the messages.
#include <iostream>

#include "employee_modules.h"
#include "tarnwick/block/parse.h"

using namespace tarnwick::block;

int main() {
  for (const auto& m : test::EmployeeModules()) {
    // Dialect 3 and server kind 13 are the values the acceptance test uses, so this output matches
    // what that test sees.
    auto ctx = ParsePSQLModule(m, 3, 13);
    std::cout << "== " << ctx->ModuleName << " statements " << ctx->Statements.size() << "\n";
    // Offsets index m itself, so the brackets show up to 20 bytes from the reported position.
    for (const auto& e : ctx->Errors.Items())
      std::cout << (e.Warning ? "  warning " : "  ERROR ") << e.Code << " @" << e.Offset << " "
                << GetParserMessage(e) << "  [" << m.substr(static_cast<std::size_t>(e.Offset), 20) << "]\n";
    for (const auto& o : ctx->UsedObjects) std::cout << "  uses " << o.Text << " " << o.Tag << "\n";
  }
}
