#pragma once
// Shell commands and files for the tests that ask isql-fb and tarnwick-run about a database.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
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

// A command's exit status and its output (stdout and stderr).
struct Ran {
    int code = -1;
    std::string output;
};

inline Ran Command(const std::string& command) {
    std::string out = RunCommand(command + " 2>&1 < /dev/null; echo \"\nexit=$?\"");
    const std::size_t at = out.rfind("\nexit=");
    Ran r;
    if (at == std::string::npos) return r;
    r.code = std::stoi(out.substr(at + 6));
    r.output = out.substr(0, at);
    return r;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// isql-fb's output but its warnings: dialect 1 warns of DATE on every use, and a warning is no failure.
inline std::string IsqlErrors(const std::string& output) {
    std::string errors;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("DATE data type is now called TIMESTAMP") == std::string::npos &&
            line.find("SQL warning code") == std::string::npos)
            errors += line + "\n";
    return errors;
}

// isql-fb -x of a database file no attachment holds open (the embedded engine lets one process at
// a time open a file), its file named 'DB' in the commented CREATE DATABASE line.
inline std::string IsqlExtract(const std::string& path) {
    std::string text = RunCommand("/usr/bin/isql-fb -x -user SYSDBA '" + path + "' 2>&1");
    return std::regex_replace(text, std::regex("/\\* CREATE DATABASE '[^']*'"), "/* CREATE DATABASE 'DB'");
}

}  // namespace tarnwick::dbc::testing
