#pragma once
// A comparison's output collected apart and put in place only when every part succeeded: the
// script, its blob file and any further part files are written into a private folder made
// beside the script (mkdtemp, so the final rename stays on one file system). Commit renames the
// script and the blob file over their final names; the folder goes with the object on every
// path, so after a failure the script and blob files are as they were.
//
// With append, the existing script and blob file are copied in first and the new text is
// written after them; blob offsets then continue the existing blob file.
#include <string>

namespace tarnwick::extract {

// The blob file of a script: the name without its extension + ".lob"; empty when nothing
// remains of the name.
std::string BlobFileNameOf(const std::string& scriptFile);

class ScriptStaging {
public:
    ScriptStaging(const std::string& scriptFile, bool append);
    ~ScriptStaging();
    ScriptStaging(const ScriptStaging&) = delete;
    ScriptStaging& operator=(const ScriptStaging&) = delete;

    // Where the comparer writes the script (the final file name inside the folder).
    const std::string& ScriptPath() const { return script_; }
    // A further file of the folder (the per-pair DELETE files).
    std::string PartPath(const std::string& name) const;
    // Appends a part file to the staged script (creating the script when missing).
    void AppendToScript(const std::string& partPath);
    // Moves the staged script (and its blob file when one was written) into place.
    void Commit();

private:
    std::string finalScript_;
    std::string folder_;
    std::string script_;
};

}  // namespace tarnwick::extract
