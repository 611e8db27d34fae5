/*
 * Collects connection settings from text lines and packs them into the byte block that the
 * Firebird client takes. applyLine stores each recognised name in a field of AttachParams, and
 * buildDpb later writes the fields that are set as tagged items after the version byte. Fields
 * left empty or zero are omitted, which leaves the choice to the server.
 */
#include "fbapi/attach_params.h"

#include "fbapi/error.h"
#include "fbapi/text_util.h"

#include <ibase.h>

namespace fbapi {

namespace {

// An item is a tag, one length byte and the data, so 255 bytes is the longest value that fits; a
// longer one throws before dpb is changed.
void addString(std::string& dpb, char item, const std::string& value) {
    if (value.size() > 255) throw Error("Database parameter too long: " + value.substr(0, 32) + "...");
    dpb += item;
    dpb += static_cast<char>(value.size());
    dpb += value;
}

// The four bytes go lowest first whatever the host's byte order: 8192 (0x2000) is written as 00 20
// 00 00.
void addInt(std::string& dpb, char item, int value) {
    dpb += item;
    dpb += static_cast<char>(4);
    for (int i = 0; i < 4; ++i) dpb += static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF);
}

}  // namespace

void AttachParams::applyLine(std::string_view rawLine) {
    std::string_view line = trim(rawLine);
    if (line.empty()) return;
    std::string name;
    std::string value;
    // With no '=', eq is npos and substr takes the whole line as the name, leaving value empty.
    // Only the first '=' splits, so a password may contain others.
    const auto eq = line.find('=');
    name = lower(trim(line.substr(0, eq)));
    if (eq != std::string_view::npos) value = std::string(trim(line.substr(eq + 1)));
    if (name.rfind("isc_dpb_", 0) == 0) name.erase(0, 8);
    auto number = [&]() {
        auto n = parseInt(value);
        if (!n) throw Error("Invalid value of database parameter \"" + name + "\": " + value);
        return static_cast<int>(*n);
    };
    if (name == "user_name" || name == "user") user = value;
    else if (name == "password") password = value;
    else if (name == "sql_role_name" || name == "role") role = value;
    else if (name == "lc_ctype") lcCtype = value;
    else if (name == "sql_dialect") sqlDialect = number();
    else if (name == "no_garbage_collect") noGarbageCollect = true;
    else if (name == "num_buffers") buffers = number();
    else if (name == "page_size") pageSize = number();
    else if (name == "set_db_charset") defaultCharset = value;
    else throw Error("Unknown database parameter \"" + std::string(line.substr(0, eq)) + "\"");
}

// Lines apply in order, so a repeated name keeps its last value. If one throws, the lines before
// it remain applied.
void AttachParams::applyLines(const std::vector<std::string>& lines) {
    for (const auto& line : lines) applyLine(line);
}

std::string buildDpb(const AttachParams& p, bool forCreate) {
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    // Names and paths are UTF-8 whatever the process locale says.
    dpb += static_cast<char>(isc_dpb_utf8_filename);
    // A zero length: this item is a bare flag with no data.
    dpb += static_cast<char>(0);
    if (!p.user.empty()) addString(dpb, isc_dpb_user_name, p.user);
    if (!p.password.empty()) addString(dpb, isc_dpb_password, p.password);
    if (!p.role.empty()) addString(dpb, isc_dpb_sql_role_name, p.role);
    if (!p.lcCtype.empty()) addString(dpb, isc_dpb_lc_ctype, p.lcCtype);
    if (p.sqlDialect != 0) addInt(dpb, isc_dpb_sql_dialect, p.sqlDialect);
    if (p.noGarbageCollect) addInt(dpb, isc_dpb_no_garbage_collect, 0);
    if (p.buffers > 0) addInt(dpb, isc_dpb_num_buffers, p.buffers);
    // These describe a new database, so for a plain attach they are left out even when set.
    if (forCreate) {
        if (p.pageSize > 0) addInt(dpb, isc_dpb_page_size, p.pageSize);
        if (!p.defaultCharset.empty()) addString(dpb, isc_dpb_set_db_charset, p.defaultCharset);
    }
    return dpb;
}

}  // namespace fbapi
