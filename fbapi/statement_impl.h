#pragma once
// Internal: the state of a prepared statement and its client buffers.
#include "fbapi/attachment.h"
#include "fbapi/statement.h"

#include <memory>
#include <string>
#include <vector>

namespace fbapi {

struct Slot {
    XSQLVAR* var = nullptr;
    short type = 0;  // described SQL_* without the null flag
    short length = 0;
    short scale = 0;
    short subType = 0;
    char* data = nullptr;  // the described buffer
    short nullFlag = 0;
    bool coerced = false;      // sent as text for the server to convert
    bool pendingBlob = false;  // blob content written at execute
    bool pendingArray = false; // with pendingBlob: the content is an array slice (isc_array_put_slice)
    std::string pending;       // coerced text (with its length word) or blob content
};

// Bytes of a whole array slice under its descriptor (VARCHAR elements carry their length word).
std::size_t arraySliceSize(const ISC_ARRAY_DESC& desc);

class SqlDa {
public:
    void resize(int count);
    XSQLDA* get() const { return reinterpret_cast<XSQLDA*>(raw_.get()); }
    int count() const { return get() ? get()->sqld : 0; }
    // Lays out the buffers of all described variables; every one gets a null flag.
    void bind(std::vector<Slot>& slots);

private:
    std::unique_ptr<char[]> raw_;
    std::unique_ptr<char[]> data_;
};

struct Statement::Impl {
    std::shared_ptr<detail::Attachment> att;
    isc_stmt_handle handle = 0;
    std::string sql;
    std::string preparedSql;
    StatementType type = StatementType::Unknown;
    std::vector<std::string> names;
    std::vector<Column> columns;
    std::vector<Column> params;
    SqlDa in;
    SqlDa out;
    std::vector<Slot> inSlots;
    std::vector<Slot> outSlots;
    bool prepared = false;
    bool cursorOpen = false;
    bool singletonRow = false;  // EXECUTE PROCEDURE outputs waiting for fetch()
    bool hasRow = false;
    bool anyPendingBlob = false;
    isc_tr_handle tr = 0;  // of the last execute, for blob and array reads

    const ClientApi& api() const { return *att->api; }
    unsigned short dialect() const { return static_cast<unsigned short>(att->dialect); }
    Slot& inSlot(int i);
    const Slot& outSlot(int c) const;
    void restore(Slot& s);
    void writeBlobs(isc_tr_handle* tr);
    void writeArray(Slot& s, isc_tr_handle* tr);
    // The bytes of a whole array column as isc_array_get_slice gives them, with its descriptor.
    std::string readArraySlice(int c, ISC_ARRAY_DESC& desc) const;
    std::string readBlob(const ISC_QUAD& id) const;
    Value readArray(int c) const;
    void freeCursor();
};

Column describe(const XSQLVAR& v);

}  // namespace fbapi
