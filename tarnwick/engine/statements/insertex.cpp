// INSERTEX: loads a delimited text file into a table, creating the table
// (all columns VARCHAR(255)) when it does not exist.
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/connection_text.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/line_file.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/script_error.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/statements/insertex.h"
#include "tarnwick/engine/statements/script_files.h"
#include "tarnwick/engine/statements/text_sets.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/statement.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

namespace tarnwick {

namespace {

std::string SqlLiteral(const std::string& text) { return SqlStringLiteral(text, false, false); }

// The whole alternation stands in one pair of brackets, so Clause can append it to a word and its
// blanks. It accepts the three forms OptionCharacters reads: $1F, #9 or a text in single quotes
// with inner quotes doubled.
constexpr const char* kCharValue = R"(((\$[0-9a-fA-F]+)|(\#[0-9]+)|(\'([^']|\'\')*\')))";

// A DELIMITER or QUOTECHAR value: a quoted text, "#" decimal or "$" hexadecimal code.
std::string OptionCharacters(const std::string& value) {
    if (value.empty()) return {};
    if (value[0] == '\'') return DequoteString(value, '\'');
    // The code must fill the rest of the value and lie in 0..255: "#9" gives a tab and "$1F"
    // character 31. Anything else, such as "#300", gives one NUL character, not an empty string.
    int code = 0;
    const char* b = value.data() + 1;
    const char* e = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(b, e, code, value[0] == '#' ? 10 : 16);
    if (ec != std::errc() || ptr != e || code < 0 || code > 255) code = 0;
    return std::string(1, static_cast<char>(code));
}

// The value of an optional clause "WORD value" anywhere in the text.
std::optional<std::string> Clause(const std::string& text, const std::string& word, const std::string& valuePattern) {
    // The word goes into the pattern as it stands, so it has to be free of characters that mean
    // something in a regular expression.
    const RegExpr& re = CachedRegExpr(R"([\x01-\x20]*(?i))" + word + R"([\x01-\x20]+)" + valuePattern);
    RegMatch m = re.Find(text);
    if (!m.found) return std::nullopt;
    std::string clause = Trim(text.substr(m.start, m.length));
    // The match holds the word and its value, so cutting the word's length leaves the value:
    // "DELIMITER  #9" becomes "#9".
    return Trim(clause.substr(word.size()));
}

// The system tables hold names without quotes. A bare name passes unchanged, so the caller must
// already have upper-cased it where the comparison is exact.
std::string Dequoted(const std::string& name) {
    return !name.empty() && name[0] == '"' ? DequoteString(name, '"') : name;
}

// A new table can be used by later statements once its creation is committed. The commit ends the
// transaction, so another is started for the caller. Work pending in the script's transaction is
// committed along with the DDL.
void ExecDDL(TpFIBScript& script, const std::string& sql) {
    script.StartTransaction();
    script.Transaction.ExecuteImmediate(sql);
    script.Transaction.Commit();
    script.StartTransaction();
}

// The comparison is exact, so a bare name must come in upper case. With countViews a view counts
// as existing too, which keeps the loader from trying to create a table under a view's name.
bool TableExists(TpFIBScript& script, const std::string& name, bool countViews) {
    std::string sql = "select COUNT(*) from RDB$RELATIONS where (RDB$RELATION_NAME = " + SqlLiteral(Dequoted(name)) + ")";
    if (!countViews) sql += " and (RDB$VIEW_SOURCE is NULL)";
    script.StartTransaction();
    fbapi::Statement q(script.Transaction.Handle(), sql, false);
    q.execute(script.Transaction.Handle());
    bool found = q.fetch() && q.getInt64(0) > 0;
    q.close();
    return found;
}

struct FieldInfo {
    std::string name;
    int fieldType = 0;
    // In characters once GetTableFields has divided it by bytesPerChar; the loader cuts texts to
    // this length.
    int fieldLength = 0;
    int charset = -1;          // the column's own set; -1 for a column of no text
    std::string charsetName;
    int bytesPerChar = 1;
};

// Values of RDB$FIELD_TYPE for the column types that the loader treats as text or possible text.
constexpr int kChar = 14, kVarChar = 37, kBlob = 261;

std::vector<FieldInfo> GetTableFields(TpFIBScript& script, const std::string& table) {
    // The left join keeps columns that have no character set, such as numbers. The order by
    // position matters: without a column list, the first value of a line goes to the first column,
    // and so on.
    std::string sql =
        "select RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, CS.RDB$BYTES_PER_CHARACTER, "
        "CS.RDB$CHARACTER_SET_ID, CS.RDB$CHARACTER_SET_NAME "
        "from RDB$RELATION_FIELDS RF, RDB$FIELDS F "
        "left join RDB$CHARACTER_SETS CS on (F.RDB$CHARACTER_SET_ID = CS.RDB$CHARACTER_SET_ID) "
        "where (RF.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME) and (RF.RDB$RELATION_NAME = " +
        SqlLiteral(Dequoted(table)) + ") order by RF.RDB$FIELD_POSITION";
    script.StartTransaction();
    fbapi::Statement q(script.Transaction.Handle(), sql, false);
    q.execute(script.Transaction.Handle());
    std::vector<FieldInfo> fields;
    while (q.fetch()) {
        FieldInfo f;
        // System table names can come padded with blanks, which would spoil the comparison with
        // the names in the statement.
        f.name = Trim(q.getText(0));
        f.fieldType = static_cast<int>(q.getInt64(1));
        f.fieldLength = static_cast<int>(q.getInt64(2));
        if (!q.isNull(3) && q.getInt64(3) > 0) {
            f.bytesPerChar = static_cast<int>(q.getInt64(3));
            // RDB$FIELD_LENGTH counts bytes: a column of 1020 bytes in a set of 4 bytes per
            // character holds 255 characters.
            f.fieldLength /= f.bytesPerChar;
        }
        if (!q.isNull(4)) {
            f.charset = static_cast<int>(q.getInt64(4));
            f.charsetName = Trim(q.getText(5));
        }
        fields.push_back(f);
    }
    return fields;
}

}  // namespace

// One pass over the line, with a flag for being inside quotes. The result has one value more than
// there are delimiters outside quotes, so even an empty line gives one empty value. With a comma
// and a double quote, 1,"a,b",c gives the three values 1, a,b and c.
std::vector<std::string> SplitDelimitedLine(const std::string& line, const std::string& delimiters, char quote) {
    std::vector<std::string> values;
    std::string value;
    bool quoted = false;
    auto finish = [&] {
        // Trimming decides only whether the value is quoted: blanks around a quoted value are
        // dropped, those of an unquoted one stay.
        std::string trimmed = Trim(value);
        if (quote && !trimmed.empty() && trimmed[0] == quote) values.push_back(DequoteString(trimmed, quote));
        else values.push_back(value);
        value.clear();
    };
    for (char c : line) {
        // A doubled quote flips the flag twice, so the text after it is still inside. The quote
        // itself is kept in the value, because finish needs it to recognise a quoted one.
        if (quote && c == quote) quoted = !quoted;
        if (!quoted && delimiters.find(c) != std::string::npos) {
            finish();
            continue;
        }
        value += c;
    }
    // The last value has no delimiter after it; a line "a," therefore ends with an empty second
    // value.
    finish();
    return values;
}

// Names separated by commas or blanks; a double-quoted name is kept whole, with its quotes.
std::vector<std::string> SplitColumnList(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        // The cast keeps bytes of 128 and above from turning negative where char is signed, which
        // would make them count as blanks.
        if (!quoted && (c == ',' || static_cast<unsigned char>(c) <= 32)) {
            // Empty names are dropped, so "A, B" gives two names. The loader relies on this when
            // it looks at name[0] without a check.
            if (!name.empty()) names.push_back(name);
            name.clear();
            continue;
        }
        name += c;
    }
    if (!name.empty()) names.push_back(name);
    return names;
}

// Cuts the statement from the front, piece by piece: head, table name, column list, FROM CSV, file
// name. What remains holds the options, which Clause finds in whatever order they stand. The table
// name is only skipped here, as the loader takes it from the statement's objectName.
bool ParseInsertEx(const std::string& statementText, InsertExOptions& o) {
    std::string rest = Trim(RemoveSQLComments(statementText, true));
    const RegExpr& head = CachedRegExpr(R"(^[\x01-\x20]*(?i)INSERTEX[\x01-\x20]+INTO[\x01-\x20]+)");
    if (!head.Matches(rest)) return false;
    rest = head.ReplaceAll(rest, "");
    rest = CachedRegExpr(R"(^[\x01-\x20]*(?i)[\$0-9A-Z_]+[\x01-\x20]+)").ReplaceAll(rest, "");
    rest = Trim(CachedRegExpr(R"(^"([^"]|"")*")").ReplaceAll(rest, ""));
    if (!rest.empty() && rest[0] == '(') {
        std::size_t close = rest.find(')');
        if (close == std::string::npos) return false;
        o.columns = SplitColumnList(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
    }
    const RegExpr& from = CachedRegExpr(R"(^[\x01-\x20]*(?i)FROM[\x01-\x20]+CSV[\x01-\x20]+)");
    if (!from.Matches(rest)) return false;
    rest = from.ReplaceAll(rest, "");
    RegMatch name = CachedRegExpr(R"(^'([^']|'')*')").Find(rest);
    if (!name.found) return false;
    o.fileName = DequoteString(rest.substr(0, name.length), '\'');
    rest = Trim(rest.substr(name.length));
    // An option that is not given leaves the default of InsertExOptions in place.
    if (auto v = Clause(rest, "DELIMITER", kCharValue)) o.delimiters = OptionCharacters(*v);
    if (auto v = Clause(rest, "QUOTECHAR", kCharValue)) {
        std::string q = OptionCharacters(*v);
        // Only the first character counts. Zero, from an empty value or an unreadable code, makes
        // SplitDelimitedLine treat no character as a quote.
        o.quote = q.empty() ? 0 : q[0];
    }
    if (auto v = Clause(rest, "SKIP", "[0-9]+")) {
        int n = 0;
        auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        // The pattern lets only digits through, so the conversion fails just when the number does
        // not fit an int; then no line is skipped.
        o.skip = ec == std::errc() ? n : 0;
    }
    return true;
}

namespace {

// The longest line of a delimited file: the loader holds one line at a time, so the file itself
// may be of any size (a FIFO fed by a producer too).
constexpr std::size_t kMaxDataLine = std::size_t{16} << 20;

// The first line read after the skipped ones fixes how many columns are filled; the INSERT is
// prepared once for them and run for each line. The options come by value because the column list
// is cleared when the table is created here.
void LoadDelimitedFile(TpFIBScript& script, TScriptStatement& st, const std::string& text, InsertExOptions o) {
    std::string fileName = ResolveScriptPath(script, o.fileName);
    std::string folder = std::filesystem::path(o.fileName).parent_path().string();
    // A file named with a folder moves the script's base folder to its own; a bare file name
    // leaves it alone.
    if (!folder.empty()) script.BaseDir = std::filesystem::path(fileName).parent_path().string();
    bool succeeded = false;
    std::optional<fbapi::Statement> q;
    // Ends the load on every way out, early returns and exceptions included. It holds references,
    // so it reads the final value of succeeded, and it is declared after the variables it refers
    // to so that it is destroyed before them.
    struct Finish {
        TpFIBScript& script;
        TScriptStatement& st;
        const std::string& text;
        bool& succeeded;
        std::optional<fbapi::Statement>& q;
        ~Finish() {
            // The statement is released before the transaction it worked in ends.
            q.reset();
            try {
                if (script.Transaction.Active()) script.Transaction.Commit();
            } catch (const std::exception& e) {
                // The failure is reported here because an exception leaving a destructor would end
                // the program. The flag is cleared before FireAfterExecute passes it on.
                script.ReportException(&st, e, "COMMIT");
                succeeded = false;
            }
            script.FireAfterExecute(st, text, succeeded);
        }
    } finish{script, st, text, succeeded, q};

    if (!FileExists(fileName)) {
        script.ReportError(&st, "File \"" + fileName + "\" doesn't exist.", text);
        return;
    }
    LineFile file(fileName, kMaxDataLine);
    std::string line;
    // A file shorter than the skip count ends the loop early, and the read below then finds no
    // data.
    for (int i = 0; i < o.skip && file.Next(line); ++i) {
    }
    if (!file.Next(line) || line.empty()) {
        // A line past the limit, or a read failure, ends the load with its own error.
        script.ReportError(&st, file.Error().empty() ? "There is no data to insert." : file.Error(), text);
        return;
    }
    std::vector<std::string> values = SplitDelimitedLine(line, o.delimiters, o.quote);

    std::string table = Trim(st.objectName);
    // The quotes of a quoted name stay, since the same string goes into the CREATE and INSERT
    // texts; the catalog lookups strip them.
    if (table.empty() || table[0] != '"') table = UpperCase(table);
    ScriptDatabase* db = script.Database();
    int dialect = db && db->Connected() ? db->ConnectionDialect() : 0;

    if (!TableExists(script, table, true)) {
        // The names as the user wrote them: a quoted one exactly, a bare one upper-cased as the server
        // does; without a list, f_1, f_2 ...
        std::vector<std::string> names;
        for (const std::string& name : o.columns) names.push_back(name[0] == '"' ? Dequoted(name) : UpperCase(name));
        if (names.empty())
            for (std::size_t i = 1; i <= values.size(); ++i) names.push_back("f_" + std::to_string(i));
        std::string ddl = "CREATE TABLE " + table + " (\r\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            ddl += (i ? ",\r\n" : "") + std::string("    ") + FormatIdentifier(name, dialect, &script.Keywords) +
                   " VARCHAR(255)";
        }
        ExecDDL(script, ddl + ")");
        // The new table has just the listed columns, in that order, so its own field list now
        // serves instead.
        o.columns.clear();
    }
    std::vector<FieldInfo> all = GetTableFields(script, table);
    std::vector<FieldInfo> fields;
    if (o.columns.empty()) {
        fields = all;
    } else {
        for (const std::string& wanted : o.columns) {
            std::string name = Dequoted(wanted);
            // A quoted name must match exactly, a bare one without regard to case. One unknown
            // column ends the load before a row is inserted.
            auto it = std::find_if(all.begin(), all.end(), [&](const FieldInfo& f) {
                return wanted[0] == '"' ? f.name == name : SameText(f.name, name);
            });
            if (it == all.end()) {
                script.ReportError(&st, "Column " + wanted + " not found in table " + table + ".", text);
                return;
            }
            fields.push_back(*it);
        }
    }
    while (fields.size() > values.size()) fields.pop_back();
    // Columns beyond the first line's values have just been dropped: with 5 columns and 3 values,
    // the INSERT names the first 3. As a line gives at least one value, nothing is left here only
    // when no column was found.
    if (fields.empty()) {
        script.ReportError(&st, "There is no data to insert.", text);
        return;
    }
    // Both lists are built in the order of fields, so parameter i belongs to fields[i]: two
    // columns A and B give "A,B" and ":P1,:P2".
    std::string names, params;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string n = FormatIdentifier(fields[i].name, dialect, &script.Keywords);
        names += (i ? "," : "") + n;
        params += (i ? "," : "") + std::string(":P") + std::to_string(i + 1);
    }
    st.details = table;
    script.StartTransaction();
    // A text is counted in the set it reaches the column in: the connection's (in WIN1251 every byte
    // is a letter), or over a connection without one the column's own.
    const ConnectionCharset set = script.TextCharset();
    const ConnectionText connectionMeasure = ConnectionText::Of(script.Transaction.Handle());
    std::vector<ConnectionText> measures;
    for (const FieldInfo& f : fields)
        measures.push_back(set.HasSet() || f.charset < 0 ? connectionMeasure
                                                          : ConnectionText(f.charsetName, f.bytesPerChar));
    q.emplace(script.Transaction.Handle(), "INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")", true);

    // True from here until a line fails; later good lines do not set it back.
    succeeded = true;
    int inserted = 0;
    // Counts from the first line loaded, without the skipped ones: after SKIP 1 the file's second
    // line is #1.
    for (int lineNo = 1;; ++lineNo) {
        try {
            // A UTF-8 line (OUTPUT's text lines are) goes into each column's set; any other is taken as
            // the connection's own bytes, as a file written in the script's 8-bit set is.
            const bool utf8 = IsUtf8(line);
            for (std::size_t p = 0; p < fields.size(); ++p) {
                int i = static_cast<int>(p);
                const int type = fields[p].fieldType;
                bool isChar = type == kChar || type == kVarChar;
                // A later line may be shorter than the first; its missing values become NULL.
                // Surplus values of a longer one are not looked at.
                if (p >= values.size()) {
                    q->setNull(i);
                    continue;
                }
                // A copy, as recoding and cutting change it.
                std::string v = values[p];
                if (utf8 && (isChar || (type == kBlob && fields[p].charset >= 0)))
                    v = RecodeNaming(v, kCharsetUtf8, set.SetOf(fields[p].charset));
                // A negative length would turn into a huge one when made unsigned, and nothing
                // would be cut.
                const auto length = static_cast<std::size_t>(std::max(fields[p].fieldLength, 0));
                const ConnectionText& measure = measures[p];
                // Too long a text is shortened instead of being left for the server to refuse:
                // "abcdef" for a VARCHAR(3) goes in as "abc".
                if (isChar && measure.Length(v) > length) v = measure.Cut(v, length);
                // Blanks alone are kept in a CHAR or VARCHAR column but become NULL in other
                // types; an empty value is NULL in all of them.
                if (!Trim(v).empty() || (isChar && !v.empty())) q->setText(i, v);
                else q->setNull(i);
            }
            // The handle is asked for at each run because the commits below replace the
            // transaction while the statement stays prepared.
            q->execute(script.Transaction.Handle());
            ++inserted;
            if (script.OnProgressUpdate) script.OnProgressUpdate(st, inserted);
        } catch (const std::exception& e) {
            succeeded = false;
            // The server's codes and message lines as any statement's, then the line that failed.
            if (script.ReportExceptionWith(&st, e, "\r\nSource line (#" + std::to_string(lineNo) + ") is: " + line,
                                           text))
                return;
        }
        // A callback may have stopped the run. Finish still commits the rows inserted since the
        // last batch.
        if (script.RunState != 2) return;
        // Rows are committed in batches, so a later failure does not undo them: 1200 rows are
        // committed at 500 and 1000, the last 200 by Finish.
        if (inserted > 0 && inserted % 500 == 0) {
            script.Transaction.Commit();
            script.StartTransaction();
        }
        // An empty line ends the data, even when more lines follow it.
        if (!file.Next(line) || line.empty()) break;
        values = SplitDelimitedLine(line, o.delimiters, o.quote);
    }
    // Next also returns false on a read failure or a line past the limit; the error text tells
    // these from the plain end of the file.
    if (!file.Error().empty()) {
        succeeded = false;
        script.ReportError(&st, file.Error(), text);
    }
}

void ExecInsertEx(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = script.GetStatementText(st, true);
    InsertExOptions o;
    if (!ParseInsertEx(text, o)) {
        script.ReportError(&st, "Incorrect INSERTEX statement.", text);
        return;
    }
    // Finish keeps a reference to text, which lives here until the load has returned.
    LoadDelimitedFile(script, st, text, o);
}

}  // namespace

void RegisterInsertExStatements(HandlerRegistry& registry) { registry.Set(kind::InsertEx, ExecInsertEx); }

}  // namespace tarnwick
