// The user collations and the changed default collations of character sets.
#include "fbapi/statement.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/db_rows.h"

namespace tarnwick::dbc {

using rows::Int;
using rows::Text;

// Two reads: the first makes an object for each collation that is not a system one, a null flag
// counting as not system. The second fills a map from character set to default collation. Firebird
// gives the original default the name of its character set, so UTF8 with UTF8 returns no row,
// while UTF8 with UNICODE_CI is stored. A null default returns no row either, because the
// comparison is then not true.
void TIBDBExtract::ExtractCollations() {
    Conn().Query(
        "select trim(c.rdb$collation_name) NAME, trim(s.rdb$character_set_name) CS, "
        "trim(c.rdb$base_collation_name) BASE, c.rdb$collation_attributes ATTR, "
        "c.rdb$specific_attributes SPEC, c.rdb$description DESCR "
        "from rdb$collations c join rdb$character_sets s on s.rdb$character_set_id = c.rdb$character_set_id "
        "where coalesce(c.rdb$system_flag, 0) = 0 order by c.rdb$collation_name",
        {}, [&](const fbapi::Statement& st) {
            auto c = std::make_unique<TCllData>(&Objs());
            c->Name = Text(st, "NAME");
            c->CharSet = Text(st, "CS");
            c->BaseCollation = Text(st, "BASE");
            c->Attributes = static_cast<int>(Int(st, "ATTR"));
            c->SpecificAttributes = CleanCollationAttributes(Text(st, "SPEC"));
            c->Description = Text(st, "DESCR");
            ObjectRead(c->Name);
            Objs().Collations.Add(std::move(c));
        });
    Conn().Query(
        "select trim(rdb$character_set_name) CS, trim(rdb$default_collate_name) COLL from rdb$character_sets "
        "where trim(rdb$default_collate_name) <> trim(rdb$character_set_name) order by rdb$character_set_name",
        {}, [&](const fbapi::Statement& st) { Objs().CharsetDefaultCollations[Text(st, "CS")] = Text(st, "COLL"); });
}

}  // namespace tarnwick::dbc
