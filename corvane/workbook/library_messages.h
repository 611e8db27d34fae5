#pragma once
// libgsf's own messages (GLib log records of its domains, such as the
// CRITICAL of a damaged compound file) never reach the terminal. While a
// LibraryMessages object lives, the records raised on its thread are kept in
// it, for the caller's log; records on other threads are dropped.
#include <string>
#include <vector>

namespace corvane::workbook {

class LibraryMessages {
public:
    LibraryMessages();
    ~LibraryMessages();
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    void add(std::string line) { lines_.push_back(std::move(line)); }

private:
    LibraryMessages* outer_;
    std::vector<std::string> lines_;
};

// Routes libgsf's log domains to the collector above; once per process, before libgsf is used.
void installLibraryLogHandlers();

}  // namespace corvane::workbook
