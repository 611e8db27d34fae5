#pragma once
// The model's XML form: the writer's element forms (values as attributes named value, texts as
// CDATA, fonts as attribute elements) and the reader's lookups over a pugixml tree, whose errors
// begin "XMLImport error in " and the reading object's type name. Attribute values are escaped
// and "]]>" inside a text is split across two CDATA sections, so the output always parses.
#include "tarnwick/CASE/model_stream.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace tarnwick::model::xml {

enum Flags { kFull = 1, kIndentBlanks = 2, kIndentTabs = 4 };

std::string Indent(int level, int flags);
std::string LineEnd(int flags);
std::string OpenTag(const std::string& name, int level, int flags, bool complete = true);
std::string CloseTag(const std::string& name, int level, int flags);
std::string FinishTag(const std::string& text, int flags, bool empty);
std::string ValueElement(const std::string& name, int level, int flags, long long value);
std::string BoolElement(const std::string& name, int level, int flags, bool value);
std::string TextElement(const std::string& name, int level, int flags, const std::string& text);
std::string FontElement(const std::string& name, int level, int flags, const LogFont& font);

using Attributes = std::vector<std::pair<std::string, std::string>>;
void AddIntAttribute(Attributes& list, const std::string& name, long long value);
void AddTextAttribute(Attributes& list, const std::string& name, const std::string& value);
void AddFloatAttribute(Attributes& list, const std::string& name, double value);
std::string JoinAttributes(const std::string& opening, const Attributes& list);
std::string FormatCoordinate(double value);

// Reader operations; context is the reading object's type name.
pugi::xml_node FindChild(const pugi::xml_node& entry, const std::string& name);
pugi::xml_node NeedChild(const pugi::xml_node& entry, const std::string& name, const std::string& context);
std::string NeedAttribute(const pugi::xml_node& entry, const std::string& name, const std::string& context);
std::string ReadValue(const pugi::xml_node& entry, const std::string& child, const std::string& context);
long long ReadIntValue(const pugi::xml_node& entry, const std::string& child, const std::string& context);
bool ReadBoolValue(const pugi::xml_node& entry, const std::string& child, const std::string& context);
double ReadChildFloatAttribute(const pugi::xml_node& entry, const std::string& child, const std::string& attribute,
                               const std::string& context);
double ReadFloatAttribute(const pugi::xml_node& entry, const std::string& attribute, const std::string& context);
long long ReadIntAttribute(const pugi::xml_node& entry, const std::string& attribute, const std::string& context);
std::string ReadText(const pugi::xml_node& entry, const std::string& child, const std::string& context);
void ExpectName(const pugi::xml_node& entry, const std::string& name);
int ChildCount(const pugi::xml_node& entry);
std::vector<pugi::xml_node> Children(const pugi::xml_node& entry);
LogFont ReadFont(const pugi::xml_node& entry, const std::string& child, const std::string& context);
// Handles, widths and colours: a whole number (32 bits, colours unsigned) or the conversion error.
long long ConvertInteger(const std::string& text, const std::string& context);

}  // namespace tarnwick::model::xml
