#pragma once
// The rows of one view's SELECT, read on demand from an open cursor of the
// program's read transaction. A record pointer ("current row") stands in for
// the dataset cursor of the view managers and editors.
//
// In limited-buffer mode only a few chunks of rows stay in memory: rows read
// forward from the cursor fill chunks, the least recently used chunk is
// dropped, and a dropped chunk that is needed again is read with ROWS m TO n.
//
// One thread at a time: the dataset worker opens it while the grid is unbound,
// the main thread uses it afterwards.
#include "fbapi/statement.h"
#include "fbapi/value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fbapi {
class Transaction;
}

namespace corvane {

class StorageDatabase;

using DataRow = std::vector<fbapi::Value>;

class DataSet {
public:
    explicit DataSet(StorageDatabase& storage);
    ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    void setSelectSql(std::string sql) { selectSql_ = std::move(sql); }
    // Told every statement the dataset runs (the SQL log).
    const std::string& selectSql() const { return selectSql_; }

    // Rows per chunk and chunks kept; maxChunks 0 keeps every row read.
    void setLimitedBuffer(int chunkRows, int maxChunks);
    bool limitedBuffer() const { return maxChunks_ > 0; }

    // Runs the SELECT and reads the first rows (at least one chunk).
    void open();
    void close();
    bool isOpen() const { return open_; }

    // Rows read so far; more may follow until allFetched().
    int fetchedCount() const { return fetched_; }
    bool allFetched() const { return eof_; }
    // Reads up to n more rows from the cursor; answers how many came.
    int fetchMore(int n);
    void fetchAll();
    bool isEmpty() const { return open_ && fetched_ == 0; }

    const std::vector<fbapi::Column>& columns() const { return columns_; }
    int fieldIndex(std::string_view name) const;  // by alias; -1 when absent
    const fbapi::Column& column(int i) const { return columns_.at(static_cast<std::size_t>(i)); }

    // The row at a position below fetchedCount(); read again when it was dropped.
    const DataRow& row(int index);
    const fbapi::Value& value(int index, int field) { return row(index).at(static_cast<std::size_t>(field)); }

    // The record pointer.
    int current() const { return current_; }
    void setCurrent(int index);
    bool hasCurrent() const { return open_ && current_ >= 0 && current_ < fetched_; }
    const fbapi::Value& field(std::string_view name);  // of the current row
    // Moves to the first row whose fields equal the texts (compared as text),
    // reading further rows as needed. False (pointer unchanged) when none.
    bool locate(const std::vector<std::string>& fields, const std::vector<std::string>& texts);

    // Memory held by the buffered rows, for the benchmark and the memory checks.
    std::size_t bufferBytes() const;
    int chunksHeld() const { return static_cast<int>(chunks_.size()); }
    int rereads() const { return rereads_; }

private:
    struct Chunk {
        std::vector<DataRow> rows;
        std::uint64_t used = 0;
    };
    DataRow readRow(const fbapi::Statement& st) const;
    Chunk& chunkFor(int chunkIndex);
    void evict(int keepA, int keepB);
    void reread(int chunkIndex);

    StorageDatabase& storage_;
    std::string selectSql_;
    std::unique_ptr<fbapi::Statement> cursor_;
    std::vector<fbapi::Column> columns_;
    std::map<int, Chunk> chunks_;
    int chunkRows_ = 256;
    int maxChunks_ = 0;
    int fetched_ = 0;
    int current_ = -1;
    int rereads_ = 0;
    std::uint64_t clock_ = 0;
    bool open_ = false;
    bool eof_ = true;
};

}  // namespace corvane
