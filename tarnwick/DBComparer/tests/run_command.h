#pragma once
// A shell command's standard output, for the tests that ask isql-fb what a database holds.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace tarnwick::dbc::testing {

inline std::string RunCommand(const std::string& cmd) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
    return out;
}

}  // namespace tarnwick::dbc::testing
