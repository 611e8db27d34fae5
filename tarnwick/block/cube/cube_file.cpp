/*
 * Turns a computed cube and its SELECT into XML, and optionally packs that XML with zlib behind a
 * short header. Cells refer to dimension members and measures by index, so the order of those
 * lists in the cube is part of the file's meaning. Saving builds the XML first, picks the plain or
 * packed form from the file name, and hands the finished contents over in one call.
 */
#include "tarnwick/block/cube/cube_file.h"

#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/engine/number_format.h"
#include "tarnwick/engine/text_routines.h"

#include <pugixml.hpp>
#include <zlib.h>

#include <charconv>
#include <sstream>

namespace tarnwick::block::cube {

namespace {

// The shortest text that reads back as the same double.
std::string exact(double v) {
    // The shortest form of a double takes at most 24 characters. to_chars writes no terminating
    // zero, so the length comes from r.ptr.
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

const char* kindName(MemberValue::Kind k) {
    switch (k) {
        case MemberValue::Kind::Number: return "number";
        case MemberValue::Kind::Date: return "date";
        case MemberValue::Kind::Text: return "text";
        // Null leaves the switch for the shared return, which also covers a value outside the
        // enumeration.
        case MemberValue::Kind::Null: break;
    }
    return "null";
}

}  // namespace

std::string cubeXml(const Cube& cube, const std::string& selectSql) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("PivotCube.");
    root.append_attribute("version") = kFileVersion;
    root.append_attribute("rows") = static_cast<long long>(cube.rows);
    root.append_child("Query").text() = selectSql.c_str();
    pugi::xml_node dims = root.append_child("Dimensions");
    for (std::size_t d = 0; d < cube.dimensions.size(); ++d) {
        const DimensionSpec& s = cube.dimensions[d];
        pugi::xml_node n = dims.append_child("Dimension");
        n.append_attribute("index") = static_cast<unsigned>(d);
        n.append_attribute("field") = s.fieldName.c_str();
        n.append_attribute("alias") = s.alias.c_str();
        n.append_attribute("displayName") = s.displayName.c_str();
        n.append_attribute("wrapTo") = wrapToName(s.wrapTo);
        // A negative forecastValue means no forecast: both attributes are then absent, while 0 is
        // still written.
        if (s.forecastValue >= 0) {
            n.append_attribute("forecastMethod") = s.forecastMethod.c_str();
            n.append_attribute("forecastValue") = s.forecastValue;
        }
        // The members list needs an entry for each dimension, in the same order.
        for (std::size_t i = 0; i < cube.members[d].size(); ++i) {
            const MemberValue& m = cube.members[d][i];
            pugi::xml_node member = n.append_child("Member");
            member.append_attribute("index") = static_cast<unsigned>(i);
            member.append_attribute("kind") = kindName(m.kind);
            // A number carries its exact value beside the display text, dates and texts carry the
            // text alone, and a null has neither attribute.
            if (m.kind == MemberValue::Kind::Number) member.append_attribute("value") = exact(m.number).c_str();
            if (m.kind != MemberValue::Kind::Null) member.append_attribute("text") = m.text.c_str();
        }
    }
    pugi::xml_node measures = root.append_child("Measures");
    for (std::size_t i = 0; i < cube.measures.size(); ++i) {
        const MeasureSpec& s = cube.measures[i];
        pugi::xml_node n = measures.append_child("Measure");
        n.append_attribute("index") = static_cast<unsigned>(i);
        n.append_attribute("field") = s.fieldName.c_str();
        n.append_attribute("alias") = s.alias.c_str();
        n.append_attribute("calcType") = calcTypeName(s.calcType);
        n.append_attribute("format") = s.format.c_str();
    }
    pugi::xml_node cells = root.append_child("Cells");
    for (const Cell& c : cube.cells) {
        pugi::xml_node n = cells.append_child("Cell");
        std::string at;
        // A negative index is written as an asterisk, so the position 2, -1, 0 becomes "2 * 0".
        for (int i : c.at) at += (at.empty() ? "" : " ") + (i < 0 ? std::string("*") : std::to_string(i));
        n.append_attribute("at") = at.c_str();
        n.append_attribute("rows") = static_cast<long long>(c.rows);
        // The measure index is written with each value because undefined ones leave gaps: with
        // only the second of two defined, the cell holds a single Value with measure 1. A cell may
        // not have more values than the cube has measures, as the format is looked up by the same
        // index.
        for (std::size_t m = 0; m < c.values.size(); ++m) {
            if (!c.values[m]) continue;  // undefined: no value at all
            pugi::xml_node v = n.append_child("Value");
            v.append_attribute("measure") = static_cast<unsigned>(m);
            // The temporary string lives until the end of the statement, and pugixml copies the
            // characters into the document.
            v.append_attribute("value") = exact(*c.values[m]).c_str();
            v.append_attribute("text") = formatFloat(cube.measures[m].format, *c.values[m]).c_str();
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::string compactCube(const std::string& xml) {
    // compressBound gives the worst case, so the buffer is large enough; compress2 then sets size
    // to the length really used, and the rest is cut off below.
    uLongf size = compressBound(static_cast<uLong>(xml.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(xml.data()),
                  static_cast<uLong>(xml.size()), 9) != Z_OK)
        throw BlockError(BlockError::Kind::Operation, "The cube could not be compressed");
    packed.resize(size);
    std::string out(kCompactSignature);
    // The version follows the signature as two bytes, low byte first: 0x0102 would be stored as 02
    // 01. The unpacked length is not written, so a reader cannot learn from the header how much
    // space it needs.
    out += static_cast<char>(kFileVersion & 0xFF);
    out += static_cast<char>(kFileVersion >> 8);
    return out + packed;
}

void saveCube(const Cube& cube, const std::string& selectSql, const std::string& fileName) {
    const std::string xml = cubeXml(cube, selectSql);
    // The length test comes first because the subtraction would wrap around for a name under four
    // characters. The extension counts in any letter case, and every other name gets the packed
    // form.
    const bool asXml = fileName.size() >= 4 && UpperCase(fileName.substr(fileName.size() - 4)) == ".XML";
    try {
        // Packing happens inside the try as well, so a standard exception from it is also reported
        // as a failed write; one from cubeXml passes through unchanged.
        ReplaceFileContents(fileName, asXml ? xml : compactCube(xml));
    } catch (const std::exception&) {
        throw BlockError(BlockError::Kind::Operation, " Could not write to file " + fileName);
    }
}

}  // namespace tarnwick::block::cube
