// SET PARAMFILE and SET BLOBFILE, and the binding of statement parameters
// from the parameter file and the blob side file.
#include "tarnwick/engine/statements/data_state.h"

#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/line_file.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/script_error.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/statements/script_files.h"
#include "tarnwick/engine/statements/text_sets.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/statement.h"

#include <charconv>
#include <optional>

namespace tarnwick {

namespace {

// A parameter file is held in memory whole.
constexpr std::size_t kMaxParamFile = std::size_t{64} << 20;

// The form WriteValueToSideFile produces, without its colon and in either letter case. Sixteen
// digits are the most that fit 64 bits, so a matching name cannot overflow ReadHex.
constexpr const char* kBlobReference = R"(^(?i)H[0-9a-f]{1,16}_[0-9a-f]{1,16}$)";

std::optional<unsigned long long> ReadHex(std::string_view digits) {
    unsigned long long v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    // from_chars stops quietly at the first character that is no digit, so the end pointer is
    // compared to require that the whole text was used.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return v;
}

// Reads the bytes a reference names and binds them to the parameter. The name must have passed
// IsBlobReference, which guarantees the underscore searched for below.
void ReadBlobReference(TpFIBScript& script, fbapi::Statement& q, int index, const std::string& name) {
    auto& data = script.Extension<DataStatementState>();
    if (Trim(data.blobFileName).empty() || !FileExists(data.blobFileName))
        throw EScriptError(nullptr, "No blob file for the blob reference :" + name + " (SET BLOBFILE).", {}, 0);
    std::size_t underscore = name.find('_');
    // In "h0000001A_00000005" the underscore is at 9, so the eight digits from 1 give offset 26
    // and the rest gives length 5.
    auto offset = ReadHex(std::string_view(name).substr(1, underscore - 1));
    auto length = ReadHex(std::string_view(name).substr(underscore + 1));
    if (!offset || !length) throw EScriptError(nullptr, "Incorrect blob reference :" + name, {}, 0);
    // Opened at the first reference and kept for the following ones, until SET BLOBFILE drops it.
    if (!data.blobStream) data.blobStream = std::make_unique<TFileStream64>(data.blobFileName, fmOpenRead);
    auto size = static_cast<unsigned long long>(data.blobStream->Size());
    std::string bytes;
    // The length is cut to what the file holds: offset 26 and length 10 in a file of 30 bytes read
    // 4. An offset at or past the end binds an empty value. Testing the offset first keeps the
    // subtraction from wrapping, and the cut keeps a huge length from being allocated.
    if (*offset < size) {
        unsigned long long count = std::min(*length, size - *offset);
        bytes.resize(count);
        data.blobStream->SetPosition(static_cast<std::int64_t>(*offset));
        data.blobStream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(count));
    }
    const fbapi::Column& param = q.params()[static_cast<std::size_t>(index)];
    // Only a text blob is recoded, and only when the script's set is a real character set; binary
    // blobs must reach the server byte for byte.
    if (data.fileCharset > kCharsetOctets && param.type == fbapi::FieldType::Blob && param.subType == 1) {
        try {
            bytes = RecodeNaming(bytes, data.fileCharset, script.TextCharset().SetOf(param.charset));
        } catch (const CharsetError& e) {
            throw EScriptError(nullptr, std::string(e.what()) + ": blob reference :" + name, {}, 0);
        }
    }
    q.setBytes(index, bytes);   // length 0 gives an empty value, not NULL
}

// The file name of SET PARAMFILE / SET BLOBFILE, resolved; empty when none.
std::string FileNameOf(TpFIBScript& script, TScriptStatement& st, const char* pattern) {
    std::string name = CutHead(script.GetStatementText(st, true), pattern);
    // A lone quote counts as an empty name; without the size test the length for substr would
    // wrap. The callers report an empty name themselves.
    if (!name.empty() && (name[0] == '"' || name[0] == '\''))
        name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    return name.empty() ? name : ResolveScriptPath(script, name);
}

void ExecSetBlobFile(TpFIBScript& script, TScriptStatement& st) {
    auto& data = script.Extension<DataStatementState>();
    std::string name = FileNameOf(script, st, R"(^[\x01-\x20]*(?i)SET[\x01-\x20]+BLOBFILE?[\x01-\x20]+)");
    // ReadBlobReference opens a file only when no stream is held, so the old stream has to go or
    // references would still be read from the former file.
    data.blobStream.reset();
    data.blobFileName = name;
    if (name.empty()) {
        script.ReportError(&st, "Empty file name in SET BLOBFILE directive.", script.GetStatementText(st, true));
    } else if (!FileExists(name)) {
        // With the name cleared, a later reference fails with its own message instead of trying
        // the missing file.
        data.blobFileName.clear();
        // Fatal: the statements that follow would run without their blob data.
        script.ReportError(&st, "File \"" + name + "\" doesn't exist!", script.GetStatementText(st, true), 0, true);
    }
}

void ExecSetParamFile(TpFIBScript& script, TScriptStatement& st) {
    std::string name = FileNameOf(script, st, R"(^[\x01-\x20]*(?i)SET[\x01-\x20]+PARAMFILE?[\x01-\x20]+)");
    if (name.empty()) {
        // The old values are dropped along with the name, so later statements cannot pick up
        // parameters of the previous file.
        script.Params.Clear();
        script.Extension<DataStatementState>().paramFileName.clear();
        script.ReportError(&st, "Empty file name in SET PARAMFILE directive.", script.GetStatementText(st, true));
        return;
    }
    if (const std::string error = LoadParamFile(script, name); !error.empty())
        script.ReportError(&st, error, script.GetStatementText(st, true));
}

}  // namespace

bool IsBlobReference(const std::string& name) { return CachedRegExpr(kBlobReference).Matches(Trim(name)); }

// Replaces all parameters by those of the file and returns an error text, empty on success. Every
// failure leaves no parameters and no file name behind.
std::string LoadParamFile(TpFIBScript& script, const std::string& fileName) {
    auto& data = script.Extension<DataStatementState>();
    script.Params.Clear();
    data.paramFileName = fileName;
    LineFile in(fileName, kMaxParamFile, kMaxParamFile);
    if (!FileExists(fileName) || !in.IsOpen()) {
        data.paramFileName.clear();
        return "File \"" + fileName + "\" doesn't exist!";
    }
    std::string line;
    while (in.Next(line)) {
        line = Trim(line);
        if (line.empty()) continue;
        // Only the first "=" splits, so "a=b=c" stores "b=c" under "A". Names are kept in upper
        // case because BindParameters looks them up that way. A line without "=" gives an empty
        // value.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) script.Params.Add(UpperCase(line), {});
        else script.Params.Add(UpperCase(line.substr(0, eq)), line.substr(eq + 1));
    }
    // A failure can show up after some lines were already added; these are removed so that no
    // half-read set is used.
    if (!in.Error().empty()) {
        script.Params.Clear();
        data.paramFileName.clear();
        return in.Error();
    }
    return {};
}

void BindParameters(TpFIBScript& script, fbapi::Statement& q) {
    const auto& names = q.paramNames();
    for (std::size_t i = 0; i < q.params().size(); ++i) {
        int index = static_cast<int>(i);
        std::string name = i < names.size() ? Trim(names[i]) : std::string();
        // The form of the name is tested first, so a parameter that looks like a blob reference is
        // never looked up in the parameter file.
        if (IsBlobReference(name)) {
            ReadBlobReference(script, q, index, name);
            continue;
        }
        std::string value = script.Params.GetValue(UpperCase(name));
        // The word NULL as a value binds SQL NULL, which means the parameter file cannot supply it
        // as a string. Other values are bound as text, whatever the type of the parameter.
        if (SameText(value, "NULL")) q.setNull(index);
        else q.setText(index, value);
    }
}

void RegisterParamFileStatements(HandlerRegistry& registry) {
    registry.Set(kind::SetBlobFile, ExecSetBlobFile);
    registry.Set(kind::SetParamFile, ExecSetParamFile);
}

}  // namespace tarnwick
