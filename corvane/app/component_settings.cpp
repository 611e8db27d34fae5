/*
 * Maps typed component values onto the typed reads and writes of the settings file. Both
 * directions first build the section name with componentSection and then let kindOf pick the file
 * call, so a value is found again only with the same owner, component and byName. Date-times pass
 * through LocalDateTime on their way to and from a day count.
 */
#include "corvane/app/component_settings.h"

#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/ini_file.h"

#include <QDateTime>
#include <QObject>

namespace corvane {

namespace {

enum class Kind { Integer, Float, DateTime, Text, Boolean, Other };

// Folds Qt's many type ids into the few forms the file calls offer; a new case here affects
// reading and writing together.
Kind kindOf(QMetaType type) {
    switch (type.id()) {
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
        case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
            return Kind::Integer;
        case QMetaType::Float: case QMetaType::Double:
            return Kind::Float;
        case QMetaType::QDateTime: case QMetaType::QDate:
            return Kind::DateTime;
        case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QChar:
            return Kind::Text;
        case QMetaType::Bool:
            return Kind::Boolean;
        default:
            return Kind::Other;
    }
}

// The whole part is the date and the fraction the time of day: 1.5 becomes 1899-12-31 12:00:00.
QDateTime toQDateTime(double days) {
    const LocalDateTime t = fromDays(days);
    return {QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)};
}

double toDays(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    // The qualifier is needed: inside this unnamed namespace a bare toDays would find only the
    // QDateTime version. Milliseconds are dropped.
    return corvane::toDays({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

}  // namespace

std::string componentSection(const QObject* owner, const QObject& component, bool byName) {
    if (!owner) owner = component.parent();
    if (!owner) throw Error("Невозможно записать значение");
    // By class name, siblings of one class share a section: under an owner named "Main", each
    // QTableView gets "Main: QTableView".
    const QString name = byName ? component.objectName() : QString::fromLatin1(component.metaObject()->className());
    return owner->objectName().toStdString() + ": " + name.toStdString();
}

QVariant readComponentSetting(IniFile& settings, const QObject* owner, const QObject& component, bool byName,
                              QMetaType kind, std::string_view key) {
    const std::string section = componentSection(owner, component, byName);
    QVariant value;
    switch (kindOf(kind)) {
        case Kind::Integer: value = QVariant::fromValue(static_cast<qlonglong>(settings.readInteger(section, key))); break;
        case Kind::Float: value = settings.readFloat(section, key); break;
        case Kind::DateTime: value = toQDateTime(settings.readDateTime(section, key)); break;
        case Kind::Text: value = QString::fromStdString(settings.readString(section, key)); break;
        case Kind::Boolean: value = settings.readBool(section, key); break;
        // Leaves before the conversion below, so the caller can tell an unsupported kind from a
        // stored 0 or "".
        case Kind::Other: return {};
    }
    // The value carries the kind asked for (a byte stays a byte).
    value.convert(kind);
    return value;
}

void writeComponentSetting(IniFile& settings, const QObject* owner, const QObject& component, bool byName,
                           const QVariant& value, std::string_view key) {
    const std::string section = componentSection(owner, component, byName);
    switch (kindOf(value.metaType())) {
        case Kind::Integer: settings.writeInteger(section, key, value.toLongLong()); break;
        case Kind::Float: settings.writeFloat(section, key, value.toDouble()); break;
        case Kind::DateTime: settings.writeDateTime(section, key, toDays(value.toDateTime())); break;
        case Kind::Boolean: settings.writeBool(section, key, value.toBool()); break;
        // Other types are written as text, and reading them back needs a text kind, since the read
        // refuses Other.
        case Kind::Text: case Kind::Other: settings.write(section, key, value.toString().toStdString()); break;
    }
}

}  // namespace corvane
