#pragma once
// TUVATableComparer: the rows of a master table made equal in a target table by script. Both
// tables are read once, ordered by the master's primary key, and walked in step like a merge:
// DELETE for rows only the target has, INSERT (or UPDATE OR INSERT) for rows only the master
// has, UPDATE for rows whose other columns differ. Blob values go to the blob side file beside
// the script (:hOFFSET_LEN references after SET BLOBFILE), read back by the script engine.
//
// The caller owns both databases and sets the properties, then calls Compare once per table
// pair. Compare raises CompareError (or the database's fbapi::Error) for a missing table, a
// master without primary key, a key whose order the walk cannot follow (key_order.h), a master
// column the target lacks, a failing query or a file that cannot be written. It writes FileName
// (and the blob file) in place: callers that need all-or-nothing write into a ScriptStaging
// folder (script_staging.h).
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/keyword_list.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick::extract {

enum TUVACompareAction {
    caInsert = 0,
    caUpdate = 1,
    caDelete = 2,
    caUpdateModifiedOnly = 3,
    caDontCompareBlobs = 4,
    caIncludeMilliseconds = 5,  // accepted; times are always written with their ten-thousandths
    caUpdateOrInsert = 6,
};

class TUVACompareActions {
public:
    constexpr TUVACompareActions() = default;
    static constexpr TUVACompareActions Default() {
        TUVACompareActions a;
        a.bits_ = (1u << caInsert) | (1u << caUpdate) | (1u << caDelete) | (1u << caUpdateModifiedOnly);
        return a;
    }
    bool Has(TUVACompareAction a) const { return (bits_ & (1u << a)) != 0; }
    void Include(TUVACompareAction a) { bits_ |= 1u << a; }
    void Exclude(TUVACompareAction a) { bits_ &= ~(1u << a); }

private:
    unsigned bits_ = 0;
};

class TUVATableComparer {
public:
    TUVATableComparer();
    ~TUVATableComparer();
    TUVATableComparer(const TUVATableComparer&) = delete;
    TUVATableComparer& operator=(const TUVATableComparer&) = delete;

    ScriptDatabase* MasterDB = nullptr;
    ScriptDatabase* TargetDB = nullptr;
    // UTF-8 whatever the connections read in; the upper-cased name is taken when only that exists.
    std::string MasterTable;
    std::string TargetTable;

    // Also derives the blob file name: without its extension + ".lob".
    void SetFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }
    const std::string& BlobFileName() const { return blobFileName_; }

    TUVACompareActions CompareActions = TUVACompareActions::Default();
    // Receives the DELETE statements with DeletesToTempFile; emptied by Compare when none.
    std::string TempFileName;

    bool AppendMode = false;        // existing script and blob file are appended to
    bool OmitScriptHead = false;    // no SET and CONNECT head
    bool DeletesToTempFile = false;
    bool IncludePassword = false;   // the head's CONNECT carries the target's password
    KeywordList KeyWordList;        // reserved words that names are quoted for
    std::int64_t ComparedRecords = 0;

    int InsertCount() const { return inserts_; }
    int UpdateCount() const { return updates_; }
    int DeleteCount() const { return deletes_; }
    int DiffCount() const { return inserts_ + updates_ + deletes_; }

    // After each step of the walk: 1 master row written or new, -1 target row only, 0 same.
    std::function<void(int compareResult)> OnRecordsCompared;
    std::function<void(TUVATableComparer& sender, int compareResult, const std::string& statementText)>
        OnRecordsComparedEx;
    std::function<void(int passNumber)> BeforeNextPass;

    void Compare();

private:
    friend class CompareRun;
    std::string fileName_;
    std::string blobFileName_;
    int inserts_ = 0;
    int updates_ = 0;
    int deletes_ = 0;
};

}  // namespace tarnwick::extract
