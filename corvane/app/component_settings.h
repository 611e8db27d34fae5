#pragma once
// The settings of one component (a window, a control) in a section of its own:
// the owner's name, ": ", and the component's object name (byName) or class
// name. Without an owner given, the component's parent is its owner; a
// component with neither cannot be placed and raises Error("Невозможно
// записать значение").
//
// Values travel as QVariant and are kept as the settings file keeps them:
// integers, floats, date-times (QDateTime, stored as days since 1899-12-30),
// texts and booleans. A read of a missing key gives 0, 0, the start of 1899-12-30,
// "" or false; a read of any other kind gives an invalid QVariant. A write of
// any other type stores the value's text form.
#include <QMetaType>
#include <QVariant>

#include <string>
#include <string_view>

class QObject;

namespace corvane {

class IniFile;

std::string componentSection(const QObject* owner, const QObject& component, bool byName);

QVariant readComponentSetting(IniFile& settings, const QObject* owner, const QObject& component, bool byName,
                              QMetaType kind, std::string_view key);
void writeComponentSetting(IniFile& settings, const QObject* owner, const QObject& component, bool byName,
                           const QVariant& value, std::string_view key);

}  // namespace corvane
