#include "tarnwick/extract/script_staging.h"

#include "tarnwick/extract/compare_error.h"
#include "tarnwick/export/aside_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tarnwick::extract {

namespace fs = std::filesystem;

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
    const fs::path finalPath(scriptFile);
    const fs::path dir = finalPath.has_parent_path() ? finalPath.parent_path() : fs::path(".");
    // Named after the writing process, so a later writer removes the folder of one that died.
    exporting::RemoveDeadAsideFiles(dir.string());
    std::string pattern = exporting::AsideNamePattern((dir / ("." + finalPath.filename().string())).string());
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw CompareError("Cannot create a temporary folder beside " + scriptFile + ": " + std::strerror(errno));
    folder_ = buffer.data();
    script_ = (fs::path(folder_) / finalPath.filename()).string();
    if (!append) return;
    std::error_code ec;
    const std::string blob = BlobFileNameOf(scriptFile);
    for (const std::string& from : {scriptFile, blob}) {
        if (from.empty() || !fs::exists(from)) continue;
        const fs::path to = fs::path(folder_) / fs::path(from).filename();
        if (!fs::copy_file(from, to, ec) || ec) {
            fs::remove_all(folder_, ec);
            throw CompareError("Cannot copy " + from + ": " + ec.message());
        }
    }
}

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
    std::error_code ec;
    const std::string blob = BlobFileNameOf(finalScript_);
    if (!blob.empty()) {
        const fs::path stagedBlob = fs::path(folder_) / fs::path(blob).filename();
        if (fs::exists(stagedBlob)) {
            fs::rename(stagedBlob, blob, ec);
            if (ec) throw CompareError("Cannot write " + blob + ": " + ec.message());
        }
    }
    if (!fs::exists(script_)) std::ofstream(script_, std::ios::binary).flush();
    fs::rename(script_, finalScript_, ec);
    if (ec) throw CompareError("Cannot write " + finalScript_ + ": " + ec.message());
}

}  // namespace tarnwick::extract
