/*
 * Builds a script and its blob file in a temporary folder and puts them in place of the final
 * files at the end. The constructor makes the folder and, for appending, fills it with the present
 * files; the caller writes to ScriptPath and PartPath, may join parts with AppendToScript, and
 * calls Commit last. Without Commit, the destructor discards what was staged.
 */
#include "tarnwick/extract/script_staging.h"

#include "tarnwick/extract/compare_error.h"
#include "aside/aside_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tarnwick::extract {

namespace fs = std::filesystem;

// "out/data.sql" gives "out/data.lob". Trimming serves only the test for a blank name; the
// returned name keeps its blanks.
std::string BlobFileNameOf(const std::string& scriptFile) {
    fs::path p(scriptFile);
    std::string rest = p.replace_extension().string();
    std::string trimmed = rest;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.erase(0, 1);
    return trimmed.empty() ? std::string() : rest + ".lob";
}

ScriptStaging::ScriptStaging(const std::string& scriptFile, bool append) : finalScript_(scriptFile) {
    if (scriptFile.empty()) throw CompareError("No script file name given");
    // Beside the file a link leads to, so that the final rename stays on one file system.
    const fs::path finalPath(aside::FinalName(scriptFile));
    const fs::path dir = finalPath.has_parent_path() ? finalPath.parent_path() : fs::path(".");
    // Named after the writing process, so a later writer removes the folder of one that died.
    aside::RemoveDeadLeftovers(dir.string());
    // mkdtemp writes the chosen name into its argument, hence the writable, NUL-terminated copy.
    // An empty result means failure, with the cause in errno.
    const auto stage = [&](const fs::path& in) {
        std::string pattern = aside::NamePattern((in / ("." + finalPath.filename().string())).string());
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
    };
    folder_ = stage(dir);
    // A folder that takes no new names may still hold a writable script: staged in the temporary
    // folder, the files are copied over it.
    if (folder_.empty() && (errno == EACCES || errno == EPERM)) folder_ = stage(aside::TempFolder());
    if (folder_.empty())
        throw CompareError("Cannot create a temporary folder beside " + scriptFile + ": " + std::strerror(errno));
    // Keeping the script's own file name makes the blob name derived from it match the one Commit
    // looks for.
    script_ = (fs::path(folder_) / fs::path(scriptFile).filename()).string();
    if (!append) return;
    std::error_code ec;
    const std::string blob = BlobFileNameOf(scriptFile);
    for (const std::string& from : {scriptFile, blob}) {
        if (from.empty() || !fs::is_regular_file(from)) continue;
        const fs::path to = fs::path(folder_) / fs::path(from).filename();
        if (!fs::copy_file(from, to, ec) || ec) {
            fs::remove_all(folder_, ec);
            throw CompareError("Cannot copy " + from + ": " + ec.message());
        }
    }
}

// The error_code overload keeps a failed removal from throwing out of the destructor, which would
// end the program.
ScriptStaging::~ScriptStaging() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::string ScriptStaging::PartPath(const std::string& name) const { return (fs::path(folder_) / name).string(); }

void ScriptStaging::AppendToScript(const std::string& partPath) {
    std::ifstream in(partPath, std::ios::binary);
    if (!in) return;
    std::ofstream out(script_, std::ios::binary | std::ios::app);
    out << in.rdbuf();
    out.flush();
    if (!out) throw CompareError("Cannot write " + finalScript_);
}

void ScriptStaging::Commit() {
    const auto place = [](const std::string& staged, const std::string& final) {
        try {
            aside::PlaceFile(staged, final, {.sweep = false});
        } catch (const aside::FileError& e) {
            throw CompareError("Cannot write " + final + ": " + e.Reason());
        }
    };
    // The blob goes first: if it cannot be placed, the exception leaves the final script
    // untouched.
    const std::string blob = BlobFileNameOf(finalScript_);
    if (!blob.empty()) {
        const fs::path stagedBlob = fs::path(folder_) / fs::path(blob).filename();
        if (fs::exists(stagedBlob)) place(stagedBlob.string(), blob);
    }
    // A run that wrote nothing still puts an empty script in place, so the text of an older one
    // does not remain.
    if (!fs::exists(script_)) std::ofstream(script_, std::ios::binary).flush();
    place(script_, finalScript_);
}

}  // namespace tarnwick::extract
