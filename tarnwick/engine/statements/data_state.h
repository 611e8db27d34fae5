#pragma once
// What the data statements of one executor keep between statements: the
// head of the last INSERT (for REINSERT), the parameter file and the blob
// side file with its read stream.
#include "tarnwick/engine/statement_handlers.h"
#include "tarnwick/engine/stream64.h"

#include <memory>
#include <string>

namespace fbapi {
class Statement;
}

namespace tarnwick {

class DataStatementState : public ScriptExtension {
public:
    std::string insertHead;
    std::string paramFileName;
    std::string blobFileName;
    std::unique_ptr<TFileStream64> blobStream;
    // The set of the file INPUT runs when it is read in another (its connection's): the text blobs
    // of its side file are in that set too. -1 while the file is read as it is.
    int fileCharset = -1;

    void RunEnded(TpFIBScript&) override { blobStream.reset(); }
};

// "H<offset>_<length>" in hexadecimal, 1 to 16 digits each, any case.
bool IsBlobReference(const std::string& name);

// Binds every input parameter of the prepared statement: blob references
// from the blob side file, other names from the parameter file ("NULL" in
// any case, or a name the file lacks, gives NULL). A reference that cannot
// be read raises EScriptError.
void BindParameters(TpFIBScript& script, fbapi::Statement& statement);

// Reads "name=value" lines into the executor's parameter list; the error
// ("File ... doesn't exist!", a file past its 64 MiB limit), empty when read.
std::string LoadParamFile(TpFIBScript& script, const std::string& fileName);

}  // namespace tarnwick
