// Objects whose statements stand alone: domains, generators, exceptions, external functions
// and roles.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/value_text.h"

#include <algorithm>
#include <cctype>

namespace tarnwick {

namespace {
constexpr const char* kCRLF = "\r\n";

// Where the comments at the head of a text end (0 when it starts with none).
std::size_t LeadingCommentsEnd(const std::string& text) {
    std::size_t end = 0, i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t close = text.find("*/", i + 2);
            // An unclosed block comment does not count as a comment; the answer is the end of the
            // last finished one, or 0.
            if (close == std::string::npos) return end;
            i = end = close + 2;
        } else if (text.compare(i, 2, "--") == 0) {
            // The newline itself is left out of the comment. When the text ends without one, find
            // returns npos and min brings that down to the text's size, which also ends the loop.
            i = end = std::min(text.find('\n', i), text.size());
        } else {
            break;
        }
    }
    return end;
}
}

// Both queries add to one text, so the collations come before the character set defaults that may
// name them, and the result is written in a single piece. With FilePerObject the whole set still
// goes to one file rather than one per collation.
void TpFIBExtract::ExtractCollations() {
    // What isql-fb -x writes, in the order a replay needs: a character set's default may be one of
    // the collations created here.
    std::string text;
    {
        // The block ends this query's life before CommitRead below ends the transaction it reads
        // in; the second query is scoped the same way.
        Query q(*this, "SELECT CO.RDB$COLLATION_NAME, CS.RDB$CHARACTER_SET_NAME, CO.RDB$BASE_COLLATION_NAME,\r\n"
                       "CO.RDB$COLLATION_ATTRIBUTES, CO.RDB$SPECIFIC_ATTRIBUTES\r\nFROM RDB$COLLATIONS CO\r\n"
                       "JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID\r\n"
                       "WHERE COALESCE(CO.RDB$SYSTEM_FLAG, 0) = 0\r\nORDER BY CO.RDB$COLLATION_NAME");
        while (q.Next()) {
            const std::string name = q.Str(0);
            // A collation with no base recorded names itself as the external one.
            const std::string base = q.IsNull(2) ? name : q.Str(2);
            const std::int64_t attributes = q.Int(3);
            text += "CREATE COLLATION " + Quote(name) + " FOR " + Quote(q.Str(1)) + " FROM EXTERNAL (" + Literal(base) + ")";
            // The attributes are bit flags and can combine: 3 gives PAD SPACE CASE INSENSITIVE,
            // while 0 adds no clause.
            if (attributes & 1) text += " PAD SPACE";
            if (attributes & 2) text += " CASE INSENSITIVE";
            if (attributes & 4) text += " ACCENT INSENSITIVE";
            if (!Trim(q.Raw(4)).empty()) text += " " + Literal(q.Raw(4));
            text += std::string(";") + kCRLF;
        }
    }
    {
        // A character set whose default collation bears its own name is at its initial state and
        // needs no statement. A null default fails the comparison as well, so it is left out.
        Query q(*this, "SELECT RDB$CHARACTER_SET_NAME, RDB$DEFAULT_COLLATE_NAME FROM RDB$CHARACTER_SETS\r\n"
                       "WHERE RDB$DEFAULT_COLLATE_NAME <> RDB$CHARACTER_SET_NAME\r\nORDER BY RDB$CHARACTER_SET_NAME");
        while (q.Next())
            text += "ALTER CHARACTER SET " + Quote(q.Str(0)) + " SET DEFAULT COLLATION " + Quote(q.Str(1)) + ";" + kCRLF;
    }
    CommitRead();
    if (text.empty()) return;
    // Set just when at least one statement was made; the return above leaves the flag as it was.
    collationsWritten_ = true;
    if (FilePerObject) WriteObjectFile(text, "Collations", false, "coll");
    else Write(SectionComment("Collations") + text + kCRLF);
}

// Works in two passes. The first reads the domains and builds their text while the query is open;
// the second, with the query closed, fills in array bounds, raises the events and writes. A check
// that has to wait goes to lateDomainChecks_ as an ALTER DOMAIN instead of into the domain's own
// text.
void TpFIBExtract::ExtractDomains() {
    // The loop below reads these columns by number, 0 to 16, so a column added or removed here
    // shifts every index after it.
    std::string sql =
        "SELECT F.RDB$FIELD_NAME,\r\nF.RDB$FIELD_TYPE,\r\nF.RDB$FIELD_LENGTH,\r\nF.RDB$FIELD_SCALE,\r\n"
        "F.RDB$FIELD_SUB_TYPE,\r\nF.RDB$SEGMENT_LENGTH,\r\nF.RDB$VALIDATION_SOURCE,\r\nF.RDB$COMPUTED_SOURCE,\r\n"
        "F.RDB$DEFAULT_SOURCE,\r\nF.RDB$DESCRIPTION,\r\nF.RDB$DIMENSIONS,\r\nF.RDB$NULL_FLAG,\r\n"
        "CR.RDB$CHARACTER_SET_NAME,\r\nCO.RDB$COLLATION_NAME,\r\nF.RDB$CHARACTER_LENGTH,\r\n"
        "CR.RDB$DEFAULT_COLLATE_NAME\r\n";
    // Both forms supply column 16, so the numbering holds whether or not the precision can be
    // read; -1 stands in where it can't.
    sql += (caps_ & 0x100) ? ",F.RDB$FIELD_PRECISION\r\n" : ",cast(-1 as integer)\r\n";
    sql += "FROM RDB$FIELDS F\r\n"
           "LEFT JOIN RDB$CHARACTER_SETS CR ON F.RDB$CHARACTER_SET_ID = CR.RDB$CHARACTER_SET_ID\r\n"
           "LEFT JOIN RDB$COLLATIONS CO ON ((F.RDB$COLLATION_ID = CO.RDB$COLLATION_ID) AND\r\n"
           "(F.RDB$CHARACTER_SET_ID = CO.RDB$CHARACTER_SET_ID))\r\nWHERE " +
           InFilter(lists_[ekDomain], "f.rdb$field_name") + "\r\nORDER BY F.RDB$FIELD_NAME";
    struct Row {
        std::string name, text;
    };
    std::vector<Row> rows;
    // One object's text, or a file per object, keeps the check with its domain.
    const std::set<std::string> lateChecks =
        FilePerObject || Has(eopSingleObject) ? std::set<std::string>() : DomainsWithLateChecks();
    {
        Query q(*this, sql);
        while (q.Next()) {
            const std::string name = q.Str(0);
            // The query already filters by the same list; this repeats the test as an exact
            // comparison in C++.
            if (!Selected(ekDomain, name)) continue;
            std::string t = "CREATE DOMAIN " + Quote(name) + " AS" + kCRLF +
                            TypeText(static_cast<int>(q.Int(1)), static_cast<int>(q.Int(4)), static_cast<int>(q.Int(2)),
                                     static_cast<int>(q.Int(3)), static_cast<int>(q.Int(5)),
                                     static_cast<int>(q.Int(14)), static_cast<int>(q.Int(16, -1)));
            rows.push_back({name, t});
            Row& r = rows.back();
            // The marker goes directly after the type, because that is where the bounds belong,
            // and before any source text is added, so the first \x01 found later is this one.
            if (!q.IsNull(10)) r.text += "\x01";  // bounds added below, outside the open query
            const std::string cs = q.Str(12);
            // The character set is left out when it equals charset_, which WriteHeader gives as
            // the database default, unless the option asks for it regardless.
            if (!q.IsNull(12) && (cs != charset_ || Has(eopAlwaysIncludeCharacterSet))) r.text += " CHARACTER SET " + cs;
            if (!q.IsNull(7)) r.text += std::string(kCRLF) + "COMPUTED BY " + q.Raw(7);
            std::string check = q.IsNull(6) ? std::string() : q.Raw(6);
            // The check is taken out of the domain here and cleared, so that neither the default's
            // branch nor the later one writes it a second time.
            if (!check.empty() && lateChecks.count(name)) {
                lateDomainChecks_ += "ALTER DOMAIN " + Quote(name) + " ADD " + EndLine(Trim(check)) + ";" + kCRLF;
                check.clear();
            }
            if (!q.IsNull(8)) {
                r.text += std::string(kCRLF) + q.Raw(8);
                // The server keeps a comment between the default and the check in both texts:
                // the check goes right after the default, without its copy of the comment.
                const std::size_t end = LeadingCommentsEnd(check);
                // Trailing blanks are trimmed for the comparison alone; the default was added
                // above exactly as stored.
                const std::string dflt = TrimRight(q.Raw(8));
                if (end > 0 && dflt.size() >= end && dflt.compare(dflt.size() - end, end, check, 0, end) == 0) {
                    r.text += check.substr(end);
                    check.clear();
                }
            }
            if (q.Int(11) == 1) r.text += std::string(kCRLF) + "NOT NULL";
            if (!check.empty()) r.text += std::string(kCRLF) + check;
            const std::string co = q.Str(13);
            // A collation that is the default of its character set goes unmentioned, since the
            // domain gets it anyway.
            if (!co.empty() && co != q.Str(15)) r.text += std::string(kCRLF) + "COLLATE " + co;
            r.text = EndLine(std::move(r.text)) + ";" + kCRLF + kCRLF;
        }
    }
    // Each domain starts and is done in turn, around its writing.
    for (auto& r : rows) {
        // The events bracket the writing: OnAfterExtractMetaObject is raised before the object's
        // text goes out and OnBeforeExtractMetaObject after it. The other object kinds here use
        // the same order.
        Fire(OnAfterExtractMetaObject, ekDomain, r.name);
        const std::size_t mark = r.text.find('\x01');
        // ArrayBounds runs a query of its own, which is why it waits for this pass. "INTEGER" plus
        // the marker becomes "INTEGER [1:10]" for a single dimension from 1 to 10.
        if (mark != std::string::npos) r.text.replace(mark, 1, " " + ArrayBounds(r.name));
        // Domain names are unique, so the heading is written once, before the first row, and not
        // at all when nothing was selected.
        if (rows.front().name == r.name) Write(SectionComment("Domains"));
        if (FilePerObject) WriteObjectFile(Trim(r.text), r.name, false, "dom");
        else Write(r.text);
        Fire(OnBeforeExtractMetaObject, ekDomain, r.name);
    }
}

// Collects names first and writes afterwards, because GeneratorValue commits the read transaction
// and must not run while the query below is open. The names and clauses vectors run in parallel:
// entry i of one belongs to entry i of the other.
void TpFIBExtract::ExtractGenerators() {
    std::vector<std::string> names;
    std::vector<std::string> clauses;   // Firebird 3's START WITH and INCREMENT BY, as isql-fb -x shows them
    {
        Query q(*this, "SELECT RDB$GENERATOR_NAME, RDB$GENERATOR_ID, RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT "
                       "FROM RDB$GENERATORS\r\nORDER BY RDB$GENERATOR_NAME");
        while (q.Next()) {
            const std::string name = q.Str(0);
            // This query has no name filter of its own, so this test alone keeps out generators
            // that were not asked for, the system's included.
            if (!Selected(ekGenerator, name)) continue;
            Fire(OnAfterExtractMetaObject, ekGenerator, name);
            names.push_back(name);
            std::string clause;
            // Values that match the defaults are left out. An initial value of 100 with an
            // increment of 10 gives START WITH 100 INCREMENT BY 10; 0 and 1 give nothing.
            if (q.Int(2) != 0) clause += " START WITH " + std::to_string(q.Int(2));
            if (q.Int(3, 1) != 1) clause += " INCREMENT BY " + std::to_string(q.Int(3, 1));
            clauses.push_back(clause);
            Fire(OnBeforeExtractMetaObject, ekGenerator, name);
        }
    }
    std::string text = SectionComment("Generators");
    const bool sequence = Has(eopUseSequenceSyntax);
    // A file of generators made for FilePerObject holds just the CREATE statements, without
    // current values.
    const bool values = Has(eopSetGenerators) && !FilePerObject;
    // With rows in the script the values are read after them: a database whose triggers draw keys
    // from a generator while the rows are read keeps values above every key the rows hold.
    const bool late = values && Has(eopExtractData) && !lists_[ekData].empty();
    // Names left from an earlier run must not be written by WriteLateGenerators in this one.
    lateGenerators_.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        text += (sequence ? "CREATE SEQUENCE " : "CREATE GENERATOR ") + Quote(name) + clauses[i] + ";" + kCRLF;
        if (late) lateGenerators_.push_back(name);
        else if (values) text += GeneratorValue(name) + kCRLF;
    }
    if (FilePerObject) WriteObjectFile(text, "Generators", false, "gen");
    else Write(text);
}

// Returns one complete statement with its line end. It commits the read transaction, so no Query
// may be open in the caller.
std::string TpFIBExtract::GeneratorValue(const std::string& name) {
    std::int64_t value = 0;
    {
        // A step of 0 reads the current value without moving the generator. Should no row come
        // back, the value stays 0.
        Query q(*this, "select gen_id(" + Quote(name) + ",0) from rdb$database");
        if (q.Next()) value = q.Int(0);
    }
    CommitRead();
    return (Has(eopUseSequenceSyntax) ? "ALTER SEQUENCE " + Quote(name) + " RESTART WITH "
                                      : "SET GENERATOR " + Quote(name) + " TO ") +
           std::to_string(value) + ";" + kCRLF;
}

// Does its work once per list: the names are cleared before writing, so another call writes
// nothing until ExtractGenerators fills the list again. The values are read now, not when the
// names were collected, so the call belongs after the rows have been written.
void TpFIBExtract::WriteLateGenerators() {
    if (lateGenerators_.empty()) return;
    std::string text = kCRLF;
    for (const auto& name : lateGenerators_) text += GeneratorValue(name);
    lateGenerators_.clear();
    Write(text + kCRLF);
}

void TpFIBExtract::ExtractExceptions() {
    // A message keeps the bytes of the client that made it, whatever the connection: one that is no
    // UTF-8 read over a UTF8 connection (made by a WIN1251 client) goes as its bytes, X'...', which
    // the script's SET NAMES cannot garble and the replay stores as they were.
    const bool utf8 = scriptNames_.IsUtf8();
    Query q(*this, "SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE, RDB$DESCRIPTION FROM RDB$EXCEPTIONS\r\nWHERE " +
                       InFilter(lists_[ekException], "RDB$EXCEPTION_NAME") + "\r\nORDER BY RDB$EXCEPTION_NAME");
    // The heading waits for the first row, so a selection that finds nothing leaves no empty
    // section behind.
    bool first = true;
    while (q.Next()) {
        const std::string name = q.Str(0);
        if (first) Write(SectionComment("Exceptions"));
        first = false;
        Fire(OnAfterExtractMetaObject, ekException, name);
        const std::string message = q.Raw(1);
        // The octet form needs both conditions: a UTF8 script and a message whose bytes are not
        // valid UTF-8. Otherwise the message goes out as an ordinary literal with its quotes
        // doubled.
        const std::string text = "CREATE EXCEPTION " + Quote(name) + " " +
                                 (utf8 && !IsUtf8(message) ? OctetsLiteral(message) : Literal(message)) + ";" +
                                 kCRLF + kCRLF;
        if (FilePerObject) WriteObjectFile(Trim(text), name, false, "exc");
        else Write(text);
        Fire(OnBeforeExtractMetaObject, ekException, name);
    }
}

// The query gives one row per argument, so a function's rows are gathered in args and written by
// finish when the name changes. That relies on the ORDER BY, which keeps a function's rows
// together and its arguments in position order.
void TpFIBExtract::ExtractUDFs() {
    std::string sql =
        "select f.rdb$function_name,\r\nf.rdb$module_name,\r\nf.rdb$entrypoint,\r\nf.rdb$return_argument,\r\n"
        "fa.rdb$argument_position,\r\nfa.rdb$mechanism,\r\nfa.rdb$field_type,\r\nfa.rdb$field_scale,\r\n"
        "fa.rdb$field_length,\r\nfa.rdb$field_sub_type,\r\nc.rdb$bytes_per_character,\r\nc.rdb$character_set_name,\r\n";
    sql += (caps_ & 0x20) ? "fa.rdb$field_precision\r\n" : "cast(0 as integer)\r\n";
    // The package test for arguments sits in the join and not in the WHERE, so a function without
    // arguments still comes back, with nulls in the argument columns. Only functions outside
    // packages that carry the legacy flag are taken.
    sql += "from rdb$functions f\r\n"
           "left join rdb$function_arguments fa on f.rdb$function_name = fa.rdb$function_name\r\n"
           "and (fa.rdb$package_name is null)\r\n"
           "left join rdb$character_sets c on fa.rdb$character_set_id = c.rdb$character_set_id\r\nwhere " +
           InFilter(lists_[ekUDF], "f.rdb$function_name") +
           "\r\nand ((f.rdb$system_flag is null) or (f.rdb$system_flag <> 1)) and (f.rdb$package_name is null)\r\n"
           "and (f.rdb$legacy_flag = 1)\r\norder by f.rdb$function_name, fa.rdb$argument_position";
    struct Arg {
        std::string type;
        int mechanism;
    };
    std::string name, module, entry;
    int returnPosition = 0;
    std::vector<Arg> args;
    bool first = true;
    // Writes the function held in the variables above and empties args for the next one. It
    // captures by reference, so it must run before name, module, entry and returnPosition are
    // overwritten.
    auto finish = [&] {
        std::string returns;
        std::string suffix;
        // With return position 0 the first argument is the result itself and leaves the list:
        // INTEGER with mechanism 0 followed by CSTRING(80) gives RETURNS INTEGER BY VALUE and a
        // list holding just CSTRING(80). With position 2, every argument stays listed and the
        // clause reads RETURNS PARAMETER 2.
        if (returnPosition == 0 && !args.empty()) {
            const Arg r = args.front();
            args.erase(args.begin());
            returns = r.type;
            if (r.mechanism == 0) suffix = " BY VALUE";
            else if (r.mechanism == -1) suffix = " FREE_IT";
            else if (r.mechanism == 2) suffix = " BY DESCRIPTOR";
        } else {
            returns = "PARAMETER " + std::to_string(returnPosition);
        }
        std::string list;
        for (const auto& a : args) {
            if (!list.empty()) list += std::string(",") + kCRLF;
            // Mechanisms other than 2 and 5 add no words to an argument.
            list += "    " + a.type + (a.mechanism == 2 ? " BY DESCRIPTOR" : a.mechanism == 5 ? " NULL" : "");
        }
        const std::string text = "DECLARE EXTERNAL FUNCTION " + Quote(name) + kCRLF + list + kCRLF + "    RETURNS " +
                                 returns + suffix + kCRLF + "    ENTRY_POINT '" + entry + "' MODULE_NAME '" + module +
                                 "';" + kCRLF + kCRLF + kCRLF;
        if (FilePerObject) WriteObjectFile(text, name, false, "udf");
        else Write(text);
        Fire(OnBeforeExtractMetaObject, ekUDF, name);
        args.clear();
    };
    Query q(*this, sql);
    while (q.Next()) {
        const std::string n = q.Str(0);
        // The test on first covers the start, when name is still empty and there is no gathered
        // function to finish.
        if (n != name || first) {
            if (!first) finish();
            else Write(SectionComment("User Defined Functions"));
            first = false;
            name = n;
            Fire(OnAfterExtractMetaObject, ekUDF, name);
            module = q.Str(1);
            entry = q.Str(2);
            returnPosition = static_cast<int>(q.Int(3));
        }
        // A function without arguments has one row with a null position; it has been started above
        // but adds nothing to args.
        if (q.IsNull(4)) continue;
        const int type = static_cast<int>(q.Int(6));
        const int bpc = static_cast<int>(q.Int(10));
        const int length = static_cast<int>(q.Int(8));
        // The stored length counts bytes, so it is divided to get characters: 40 bytes at 4 per
        // character are 10 characters. Without a character set the count passed is 0, which also
        // avoids a division by zero.
        std::string t = type == 261 ? std::string("BLOB")
                                    : TypeText(type, static_cast<int>(q.Int(9)), length, static_cast<int>(q.Int(7)), 0,
                                               bpc > 0 ? length / bpc : 0, static_cast<int>(q.Int(12)));
        const std::string cs = q.Str(11);
        if ((type == 14 || type == 37 || type == 40) && !cs.empty() && (cs != charset_ || Has(eopAlwaysIncludeCharacterSet)))
            t += " CHARACTER SET " + cs;
        args.push_back({t, static_cast<int>(q.Int(5))});
    }
    // The loop finishes a function when the next one begins, so the last one is finished here.
    // With no rows at all there is nothing to write.
    if (!first) finish();
}

void TpFIBExtract::ExtractRoles() {
    // Returns before querying when the roles are marked as not available.
    if (!hasRoles_) return;
    Query q(*this, "Select rdb$role_name from rdb$roles\r\nwhere " + InFilter(lists_[ekRole], "rdb$role_name") +
                       "\r\nand (coalesce(rdb$system_flag, 0) = 0)\r\norder by rdb$role_name");
    bool first = true;
    while (q.Next()) {
        const std::string name = q.Str(0);
        if (first) Write(SectionComment("Roles"));
        first = false;
        Fire(OnAfterExtractMetaObject, ekRole, name);
        // Per-object files: the role's own file, which its description joins.
        if (FilePerObject) WriteObjectFile("CREATE ROLE " + Quote(name) + ";", name, false, "role");
        else Write("CREATE ROLE " + Quote(name) + ";" + kCRLF);
        Fire(OnBeforeExtractMetaObject, ekRole, name);
    }
}

}  // namespace tarnwick
