/*
 * Reads a SELECT forward through one cursor and keeps the rows in numbered chunks of equal size,
 * so a row's position gives both its chunk and its place inside it. open() runs the statement and
 * reads the first chunk, and fetchMore() adds rows at the end. row() finds a row again, reading
 * its chunk anew if it was dropped. A counter stamped on each chunk at use tells evict() which was
 * used longest ago. Positions count only rows already fetched.
 */
#include "corvane/app/views/data_set.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/text_util.h"

namespace corvane {

namespace {

// An estimate: a string of capacity 15 or less is taken to lie inside the value object and adds
// nothing, while one of capacity 40 adds 40.
std::size_t valueBytes(const fbapi::Value& v) {
    std::size_t n = sizeof(fbapi::Value);
    if (v.kind() == fbapi::Value::Kind::Text || v.kind() == fbapi::Value::Kind::Bytes) {
        const std::string& s = v.bytesRef();
        if (s.capacity() > 15) n += s.capacity();
    }
    return n;
}

}  // namespace

DataSet::DataSet(StorageDatabase& storage) : storage_(storage) {}

DataSet::~DataSet() = default;

// To be set before open(), because the positions of buffered rows are computed with chunkRows_. A
// limit of 1 turns limiting off, as evict() may have to spare two chunks at once.
void DataSet::setLimitedBuffer(int chunkRows, int maxChunks) {
    chunkRows_ = chunkRows > 0 ? chunkRows : 256;
    maxChunks_ = maxChunks > 1 ? maxChunks : 0;
}

void DataSet::open() {
    close();
    if (!storage_.connected()) throw Error("Нет соединения с базой данных");
    // Held locally until it has run, so a statement that throws leaves the dataset closed.
    auto st = std::make_unique<fbapi::Statement>(storage_.statement(storage_.readTransaction(), selectSql_, "Open"));
    st->execute(storage_.readTransaction());
    columns_ = st->columns();
    cursor_ = std::move(st);
    // Both flags must be set before fetchMore, which otherwise reads nothing.
    open_ = true;
    eof_ = false;
    fetchMore(chunkRows_);
    current_ = fetched_ > 0 ? 0 : -1;
}

// Can be called at any time, also when nothing is open. The column list stays until the next
// open().
void DataSet::close() {
    if (cursor_) {
        try {
            cursor_->close();
        } catch (...) {
            // A cursor the server already closed; the statement goes with it.
        }
        cursor_.reset();
    }
    chunks_.clear();
    fetched_ = 0;
    current_ = -1;
    open_ = false;
    eof_ = true;
}

DataRow DataSet::readRow(const fbapi::Statement& st) const {
    DataRow row;
    row.reserve(columns_.size());
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) row.push_back(st.value(c));
    return row;
}

// Creates the chunk when it is absent and stamps it as the latest used.
DataSet::Chunk& DataSet::chunkFor(int chunkIndex) {
    Chunk& chunk = chunks_[chunkIndex];
    chunk.used = ++clock_;
    return chunk;
}

// Drops the least recently used chunks until the limit is met, sparing the two given; -1 spares
// none.
void DataSet::evict(int keepA, int keepB) {
    while (maxChunks_ > 0 && static_cast<int>(chunks_.size()) > maxChunks_) {
        auto victim = chunks_.end();
        for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
            if (it->first == keepA || it->first == keepB) continue;
            if (victim == chunks_.end() || it->second.used < victim->second.used) victim = it;
        }
        if (victim == chunks_.end()) return;
        chunks_.erase(victim);
    }
}

int DataSet::fetchMore(int n) {
    if (!open_ || eof_ || !cursor_) return 0;
    int got = 0;
    while (got < n) {
        if (!cursor_->fetch()) {
            eof_ = true;
            break;
        }
        // With 256 rows per chunk, row 600 goes to chunk 2, at offset 88.
        const int chunkIndex = fetched_ / chunkRows_;
        Chunk& chunk = chunkFor(chunkIndex);
        // An empty chunk has just been created, the only moment here when the number of chunks
        // grows.
        if (chunk.rows.empty()) evict(chunkIndex, -1);
        chunks_[chunkIndex].rows.push_back(readRow(*cursor_));
        ++fetched_;
        ++got;
    }
    return got;
}

void DataSet::fetchAll() {
    while (!eof_ && fetchMore(chunkRows_) > 0) {
    }
}

// Runs the SELECT again for one chunk. The text must still be the one that was opened, must allow
// a ROWS clause at its end and must give its rows in the same order, or positions would no longer
// match.
void DataSet::reread(int chunkIndex) {
    // ROWS counts from 1; the cursor's own chunk is never dropped.
    const int first = chunkIndex * chunkRows_ + 1;
    // Chunk 2 with 256 rows per chunk gives ROWS 513 TO 768.
    const int last = first + chunkRows_ - 1;
    const std::string sql = selectSql_ + " ROWS " + std::to_string(first) + " TO " + std::to_string(last);
    fbapi::Statement st = storage_.statement(storage_.readTransaction(), sql, "Open");
    st.execute(storage_.readTransaction());
    Chunk fresh;
    while (st.fetch()) fresh.rows.push_back(readRow(st));
    fresh.used = ++clock_;
    chunks_[chunkIndex] = std::move(fresh);
    ++rereads_;
    // The second chunk spared is the one holding the last fetched row. If it were dropped half
    // full, the next fetched rows would start at offset 0 of a new chunk and be found at wrong
    // positions.
    evict(chunkIndex, (fetched_ - 1) / chunkRows_);
}

// The reference holds only until rows are next fetched or read again, since either may move or
// drop the chunk's rows.
const DataRow& DataSet::row(int index) {
    if (!open_ || index < 0 || index >= fetched_) throw Error("Нет записи " + std::to_string(index));
    const int chunkIndex = index / chunkRows_;
    auto it = chunks_.find(chunkIndex);
    if (it == chunks_.end()) {
        reread(chunkIndex);
        it = chunks_.find(chunkIndex);
    }
    it->second.used = ++clock_;
    const auto offset = static_cast<std::size_t>(index % chunkRows_);
    // The second reading may bring fewer rows than the first, so the offset is checked again.
    if (offset >= it->second.rows.size()) throw Error("Запись " + std::to_string(index) + " больше не существует");
    return it->second.rows[offset];
}

int DataSet::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (equalsNoCase(columns_[i].alias, name)) return static_cast<int>(i);
    return -1;
}

// Clamps to the rows fetched so far and reads no more: with 256 fetched, 1000 becomes 255.
void DataSet::setCurrent(int index) {
    if (!open_ || fetched_ == 0) {
        current_ = -1;
        return;
    }
    if (index < 0) index = 0;
    if (index >= fetched_) index = fetched_ - 1;
    current_ = index;
}

const fbapi::Value& DataSet::field(std::string_view name) {
    const int f = fieldIndex(name);
    if (f < 0) throw Error("Поле " + std::string(name) + " не найдено");
    if (!hasCurrent()) throw Error("Нет текущей записи");
    return value(current_, f);
}

// Searches from row 0, not from the current row. In limited mode this can read dropped chunks
// again. Lists of different length or an unknown field answer false before any row is read.
bool DataSet::locate(const std::vector<std::string>& fields, const std::vector<std::string>& texts) {
    if (!open_ || fields.size() != texts.size()) return false;
    std::vector<int> idx;
    for (const auto& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0) return false;
        idx.push_back(i);
    }
    for (int r = 0;; ++r) {
        // Past the fetched rows another chunk is read; when none comes, the search has failed.
        if (r >= fetched_ && fetchMore(chunkRows_) == 0) return false;
        const DataRow& rw = row(r);
        bool match = true;
        for (std::size_t k = 0; k < idx.size() && match; ++k)
            match = rw[static_cast<std::size_t>(idx[k])].asText() == texts[k];
        if (match) {
            current_ = r;
            return true;
        }
    }
}

std::size_t DataSet::bufferBytes() const {
    std::size_t n = 0;
    for (const auto& [index, chunk] : chunks_)
        for (const auto& rw : chunk.rows) {
            n += sizeof(DataRow);
            for (const auto& v : rw) n += valueBytes(v);
        }
    return n;
}

}  // namespace corvane
