#pragma once
// Shared database helpers of the library: the server capability probe, SQL
// type and trigger-type texts, SQL date literals, generator names used in a
// source, connection-string parts and environment variables.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fbapi {
class Database;
class Statement;
}

namespace tarnwick {

struct ServerCapabilities {
    std::uint8_t serverKind = 0;   // 0 unknown, 9 FB 2.0, 12 FB 2.1, 13 FB 2.5 and later, 14 IB 2009
    std::uint16_t flags = 0;       // 0x0002 .. 0x0100 as the probe finds the catalogue columns
    std::string charset;           // the database's default character set
    std::string collation;
};

// Reads the catalogue in a read-only transaction of its own; database errors pass on.
ServerCapabilities ProbeServerCapabilities(fbapi::Database& db);

std::string GetFieldTypeText(int fieldType, int subType, int fieldLength, bool withSize,
                             int sqlDialect, int precision, int charLength, int segmentLength,
                             int scale);
int SQLTypeToFieldType(int sqlType);   // SQL_* code (null flag ignored) -> RDB$FIELD_TYPE
std::string GetTriggerTypeText(std::int64_t triggerType);
extern const char* const kTriggerStates[2];   // by RDB$TRIGGER_INACTIVE

// Date-times as days since 1899-12-30 (the block language's form).
std::string DateToSQLText(double dateTime);                      // 5-MAR-2008
std::string TimeToSQLText(double dateTime, bool milliseconds);   // 07:08:09[.010]
std::string DateTimeToSQLText(double dateTime, bool milliseconds);
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// Adds the generator names of GEN_ID calls in a source to the list.
void ExtractGeneratorNames(std::string_view source, std::vector<std::string>& list,
                           bool clearFirst, bool keepQuotes);

// 0 TCP, 1 named pipe, 2 SPX, 3 local. Linux forms: /path/db.fdb and a
// name without ":" are local, host:/path and host/port:/path are TCP.
int GetConnectionProtocol(std::string_view connection);
std::string ExtractServerName(std::string_view connection);
std::string ExtractDatabasePath(std::string_view connection);

// True when the variable exists; with expand, references in its value are expanded.
bool GetEnvVariable(const std::string& name, std::string& value, bool expand);
// Expands %NAME% and ${NAME} references of existing variables; others stay.
bool ExpandEnvStrings(std::string& text);
void TrimLeadingEmptyLines(std::string& text);
// A column's bytes as text; empty for NULL.
std::string BlobToString(const fbapi::Statement& statement, int column);

}  // namespace tarnwick
