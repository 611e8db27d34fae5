// A component's own settings section, through the real settings file.
#include "corvane/app/component_settings.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/ini_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPoint>
#include <QUrl>
#include <QTimer>

namespace corvane::testing {
namespace {

// The section is "Owner: Component". The owner is the QObject parent unless one is passed, and the
// flag chooses between the component's object name (true) and its class name (false).
TEST(ComponentSettings, SectionIsTheOwnersNameAndTheComponentsNameOrClass) {
    TempFolder dir;
    IniFile ini(dir.file("Corvane.ini"));
    QObject owner;
    owner.setObjectName("THxDataUpdaterDlg");
    QTimer timer(&owner);
    timer.setObjectName("TimerWait");
    QObject other;
    other.setObjectName("Other");

    writeComponentSetting(ini, nullptr, timer, true, 100, "Interval");  // the parent is the owner
    // With the flag false the object name "TimerWait" is ignored and the value lands under
    // "THxDataUpdaterDlg: QTimer".
    writeComponentSetting(ini, nullptr, timer, false, QString("Обновление"), "Caption");
    writeComponentSetting(ini, &other, timer, true, true, "Active");    // an owner given wins
    // Comparing the whole file fixes its layout too: sections in the order they were first
    // written, a blank line between them, and true stored as 1.
    EXPECT_EQ(readFile(ini.path()),
              "[THxDataUpdaterDlg: TimerWait]\nInterval=100\n\n[THxDataUpdaterDlg: QTimer]\nCaption=Обновление\n\n"
              "[Other: TimerWait]\nActive=1\n");
    // The key was written as "Interval"; reading it as "interval" shows that letter case does not
    // matter.
    EXPECT_EQ(readComponentSetting(ini, nullptr, timer, true, QMetaType::fromType<int>(), "interval"), QVariant(100));
    EXPECT_EQ(readComponentSetting(ini, nullptr, timer, false, QMetaType::fromType<QString>(), "CAPTION"),
              QVariant(QString("Обновление")));
    EXPECT_EQ(readComponentSetting(ini, &other, timer, true, QMetaType::fromType<bool>(), "Active"), QVariant(true));
}

TEST(ComponentSettings, EveryKindRoundTripsAndMissingKeysGiveEmptyValues) {
    TempFolder dir;
    IniFile ini(dir.file("Corvane.ini"));
    QObject owner;
    owner.setObjectName("Form");
    QObject component(&owner);
    component.setObjectName("Grid");
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    // Values are picked at the edges of their types: 200 does not fit a signed char, 4000000000 is
    // above the largest signed int (2147483647), and the text holds an equals sign that must not
    // be taken for the key's separator. 12.25 and 0.5 are exact in binary, so plain equality is
    // enough.
    const struct {
        const char* key;
        QVariant value;
        QVariant missing;
    } cases[] = {
        {"Short", QVariant::fromValue<short>(-7), QVariant::fromValue<short>(0)},
        {"Int", -123456, 0},
        {"Byte", QVariant::fromValue<uchar>(200), QVariant::fromValue<uchar>(0)},
        {"UInt", QVariant::fromValue<uint>(4000000000u), QVariant::fromValue<uint>(0)},
        {"Double", 12.25, 0.0},
        {"Single", QVariant::fromValue<float>(0.5f), QVariant::fromValue<float>(0.f)},
        {"When", when, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"Text", QString("Поставщики = все"), QString()},
        {"Flag", true, false},
    };
    for (const auto& c : cases) {
        // The file holds only text, so the reader has to be told which type to make of it.
        const QMetaType kind = c.value.metaType();
        // Read before the write, while the key is still absent: the result is the type's empty
        // value, which for a date is 30.12.1899.
        EXPECT_EQ(readComponentSetting(ini, nullptr, component, true, kind, c.key), c.missing) << c.key;
        writeComponentSetting(ini, nullptr, component, true, c.value, c.key);
        EXPECT_EQ(readComponentSetting(ini, nullptr, component, true, kind, c.key), c.value) << c.key;
    }
    EXPECT_EQ(ini.readString("Form: Grid", "When"), "29.02.2024 23:59:58");
    EXPECT_EQ(ini.readString("Form: Grid", "Flag"), "1");
    // Another type is written as its text form; it cannot be read as such.
    writeComponentSetting(ini, nullptr, component, true, QVariant(QUrl("http://example.com/a")), "Address");
    EXPECT_EQ(ini.readString("Form: Grid", "Address"), "http://example.com/a");
    // A type the reader does not handle gives an invalid QVariant, not an exception.
    EXPECT_FALSE(readComponentSetting(ini, nullptr, component, true, QMetaType::fromType<QPoint>(), "Address").isValid());
}

TEST(ComponentSettings, AComponentWithoutOwnerCannotBeWrittenOrRead) {
    TempFolder dir;
    IniFile ini(dir.file("Corvane.ini"));
    QObject lone;
    lone.setObjectName("Lone");
    // Pass 0 writes and pass 1 reads; both must throw the same text.
    for (int read = 0; read < 2; ++read) {
        try {
            if (read)
                readComponentSetting(ini, nullptr, lone, true, QMetaType::fromType<int>(), "Key");
            else
                writeComponentSetting(ini, nullptr, lone, true, 1, "Key");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Невозможно записать значение");
        }
    }
    // The error comes before anything is stored, so not even an empty file is left behind.
    EXPECT_FALSE(ini.exists());
}

}  // namespace
}  // namespace corvane::testing
