/*
 * Builds the text of XML elements and reads values back out of parsed pugixml nodes. On writing,
 * OpenTag leaves a tag unfinished, JoinAttributes appends the escaped attributes and FinishTag
 * closes it. On reading, the typed functions find a child or attribute and pass its text to a
 * strict parser. A missing entry or a malformed number raises ModelError, with the caller's
 * context in the message.
 */
#include "tarnwick/CASE/model_xml.h"

#include "tarnwick/engine/text_routines.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace tarnwick::model::xml {

namespace {

[[noreturn]] void Fail(const std::string& context, const std::string& what) {
    throw ModelError("XMLImport error in " + context + what);
}

// Line breaks and tabs become character references because an XML parser turns raw ones inside an
// attribute into blanks, which would lose them on reading.
std::string EscapeAttribute(const std::string& v) {
    std::string out;
    for (char c : v) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

// Accepts decimal, $ and 0x notation with an optional sign before the prefix: "-$10" gives -16. On
// failure out is left untouched.
bool ParseInteger(std::string text, long long& out) {
    text = Trim(text);
    if (text.empty()) return false;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v, base);
    // Trailing characters fail the whole text, so "12a" is no number. The magnitude may reach
    // 0xFFFFFFFF, beyond a signed 32-bit value, so callers that narrow the result must allow for
    // that.
    if (ec != std::errc() || p != text.data() + text.size() || v > 0xFFFFFFFFull) return false;
    out = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

bool ParseDouble(const std::string& text, double& out) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    const char* b = t.data();
    // from_chars does not accept a leading plus sign, so it is stepped over. The function ignores
    // the locale, and the separator is always a point.
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, t.data() + t.size(), out);
    return ec == std::errc() && p == t.data() + t.size();
}

}  // namespace

// Blanks win when both flags are set. Level 3 gives 6 blanks or 3 tabs; deep levels stop at 77
// blanks or 40 tabs, and a negative level counts as 0.
std::string Indent(int level, int flags) {
    if (level < 0) level = 0;
    if (flags & kIndentBlanks) return std::string(static_cast<std::size_t>(std::min(level * 2, 77)), ' ');
    if (flags & kIndentTabs) return std::string(static_cast<std::size_t>(std::min(level, 40)), '\t');
    return {};
}

// Without an indent flag there are no line breaks either, and the whole export is one line.
std::string LineEnd(int flags) { return (flags & (kIndentBlanks | kIndentTabs)) ? "\r\n" : ""; }

// With complete false the closing bracket is left off so that attributes can follow; FinishTag
// then has to supply it.
std::string OpenTag(const std::string& name, int level, int flags, bool complete) {
    std::string t = Indent(level, flags) + "<" + name;
    if (complete) t += ">" + LineEnd(flags);
    return t;
}

std::string CloseTag(const std::string& name, int level, int flags) {
    return Indent(level, flags) + "</" + name + ">" + LineEnd(flags);
}

std::string FinishTag(const std::string& text, int flags, bool empty) {
    return text + (empty ? "/>" : ">") + LineEnd(flags);
}

std::string ValueElement(const std::string& name, int level, int flags, long long value) {
    Attributes a;
    AddIntAttribute(a, "value", value);
    return FinishTag(JoinAttributes(OpenTag(name, level, flags, false), a), flags, true);
}

std::string BoolElement(const std::string& name, int level, int flags, bool value) {
    Attributes a;
    AddTextAttribute(a, "value", value ? "true" : "false");
    return FinishTag(JoinAttributes(OpenTag(name, level, flags, false), a), flags, true);
}

std::string TextElement(const std::string& name, int level, int flags, const std::string& text) {
    // "]]>" cannot stand inside one CDATA section: it is cut between two
    std::string body;
    std::size_t from = 0;
    // The cut falls after the two brackets: "a]]>b" becomes one section holding "a]]" and a second
    // holding ">b". The search goes on from the ">", so no character is lost or doubled.
    for (std::size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", from)) {
        body += text.substr(from, at + 2 - from) + "]]><![CDATA[";
        from = at + 2;
    }
    body += text.substr(from);
    return OpenTag(name, level, flags) + Indent(level + 1, flags) + "<![CDATA[" + body + "]]>" + LineEnd(flags) +
           CloseTag(name, level, flags);
}

std::string FontElement(const std::string& name, int level, int flags, const LogFont& font) {
    Attributes a;
    AddTextAttribute(a, "name", font.FaceName());
    AddIntAttribute(a, "charset", font.CharSet());
    AddIntAttribute(a, "size", font.PointSize());
    // LogFont::Make reads the same bits. Only the bold bit is kept of the weight, so 600 comes
    // back as 400 and 900 as 700.
    const int style = (font.Weight() >= 700 ? 1 : 0) | (font.Italic() ? 2 : 0) | (font.Underline() ? 4 : 0) |
                      (font.StrikeOut() ? 8 : 0);
    AddIntAttribute(a, "style", style);
    return FinishTag(JoinAttributes(OpenTag(name, level, flags, false), a), flags, true);
}

void AddIntAttribute(Attributes& list, const std::string& name, long long value) {
    list.emplace_back(name, std::to_string(value));
}

void AddTextAttribute(Attributes& list, const std::string& name, const std::string& value) {
    list.emplace_back(name, value);
}

std::string FormatCoordinate(double value) {
    char buf[64];
    // Four decimals are kept: 1.23456 is written as 1.2346, so coordinates read back may differ
    // slightly from those in memory.
    std::snprintf(buf, sizeof buf, "%.4f", value);  // no locale is ever set: "." stays the separator
    return buf;
}

void AddFloatAttribute(Attributes& list, const std::string& name, double value) {
    list.emplace_back(name, FormatCoordinate(value));
}

// Escapes the values here, so callers pass them raw; escaping earlier would do it twice. Names are
// written as given.
std::string JoinAttributes(const std::string& opening, const Attributes& list) {
    std::string t = opening;
    for (const auto& [n, v] : list) t += " " + n + "='" + EscapeAttribute(v) + "'";
    return t;
}

// Looks at direct child elements only. The loop does not stop at a match, so the last of several
// wins; without one the returned node is empty and tests false.
pugi::xml_node FindChild(const pugi::xml_node& entry, const std::string& name) {
    pugi::xml_node found;
    for (pugi::xml_node c = entry.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && SameText(c.name(), name)) found = c;
    return found;
}

pugi::xml_node NeedChild(const pugi::xml_node& entry, const std::string& name, const std::string& context) {
    pugi::xml_node c = FindChild(entry, name);
    if (!c) Fail(context, ": entry '" + name + "' not found.");
    return c;
}

// As with children, the last matching attribute wins. An attribute that is present but empty is
// returned as an empty string and is no error.
std::string NeedAttribute(const pugi::xml_node& entry, const std::string& name, const std::string& context) {
    pugi::xml_attribute found;
    for (pugi::xml_attribute a = entry.first_attribute(); a; a = a.next_attribute())
        if (SameText(a.name(), name)) found = a;
    if (!found) Fail(context, ": attribute '" + name + "' not found.");
    return found.value();
}

std::string ReadValue(const pugi::xml_node& entry, const std::string& child, const std::string& context) {
    return NeedAttribute(NeedChild(entry, child, context), "value", context);
}

long long ReadIntValue(const pugi::xml_node& entry, const std::string& child, const std::string& context) {
    long long v = 0;
    if (!ParseInteger(ReadValue(entry, child, context), v))
        Fail(context, ": entry's '" + child + "' attribute 'value' value is not an Integer.");
    return v;
}

bool ReadBoolValue(const pugi::xml_node& entry, const std::string& child, const std::string& context) {
    // Only the exact text "true" counts; "True" or "1" reads as false without an error, while a
    // missing entry still throws.
    return ReadValue(entry, child, context) == "true";
}

double ReadChildFloatAttribute(const pugi::xml_node& entry, const std::string& child, const std::string& attribute,
                               const std::string& context) {
    double v = 0;
    if (!ParseDouble(NeedAttribute(NeedChild(entry, child, context), attribute, context), v))
        Fail(context, ": entry's '" + child + "' attribute '" + attribute + "' value is not a Double.");
    return v;
}

double ReadFloatAttribute(const pugi::xml_node& entry, const std::string& attribute, const std::string& context) {
    double v = 0;
    if (!ParseDouble(NeedAttribute(entry, attribute, context), v))
        Fail(context, ": attribute's '" + attribute + "' value is not a Double.");
    return v;
}

long long ReadIntAttribute(const pugi::xml_node& entry, const std::string& attribute, const std::string& context) {
    long long v = 0;
    if (!ParseInteger(NeedAttribute(entry, attribute, context), v))
        Fail(context, ": attribute's '" + attribute + "' value is not an Integer.");
    return v;
}

std::string ReadText(const pugi::xml_node& entry, const std::string& child, const std::string& context) {
    // a text may come as several CDATA sections (one "]]>" cut between two)
    std::string out;
    // Joining the sections in order undoes the cut made by TextElement. Plain text nodes are taken
    // too, and an entry without text gives an empty string.
    for (pugi::xml_node c = NeedChild(entry, child, context).first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_cdata || c.type() == pugi::node_pcdata) out += c.value();
    return out;
}

void ExpectName(const pugi::xml_node& entry, const std::string& name) {
    // An exact comparison, unlike the child and attribute lookups, which go through SameText.
    if (name != entry.name()) throw ModelError("XMLImport error in TXMLEntry: entry '" + name + "' expected.");
}

// Text and comment nodes are left out, so positions and ChildCount refer to elements alone.
std::vector<pugi::xml_node> Children(const pugi::xml_node& entry) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = entry.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) out.push_back(c);
    return out;
}

int ChildCount(const pugi::xml_node& entry) { return static_cast<int>(Children(entry).size()); }

// All four attributes are required; the first one missing or malformed throws before a font is
// built.
LogFont ReadFont(const pugi::xml_node& entry, const std::string& child, const std::string& context) {
    pugi::xml_node f = NeedChild(entry, child, context);
    return LogFont::Make(NeedAttribute(f, "name", context), static_cast<int>(ReadIntAttribute(f, "charset", context)),
                         static_cast<int>(ReadIntAttribute(f, "size", context)),
                         static_cast<int>(ReadIntAttribute(f, "style", context)));
}

// Serves text that is already at hand, under the same number rules as the attribute readers.
long long ConvertInteger(const std::string& text, const std::string& context) {
    long long v = 0;
    if (!ParseInteger(text, v)) Fail(context, ": '" + text + "' is not a valid integer value.");
    return v;
}

}  // namespace tarnwick::model::xml
