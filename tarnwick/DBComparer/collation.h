#pragma once
// A user collation (CREATE COLLATION) and the default collations a database gives its character
// sets (ALTER CHARACTER SET ... SET DEFAULT COLLATION). Both readers fill them alike:
//   TObjs::Collations                one TCllData per user collation, keyed by its name;
//   TObjs::CharsetDefaultCollations  character set -> its default collation, only where the
//                                    database changed it (the set's own collation is not listed).
// A domain, column or parameter whose COLLATE names a user collation depends on it
// (DependsOn/UsedBy, made by LinkCollations), so it is created after it and dropped before it;
// so does text without COLLATE of a set whose default is a user collation.
#include <map>
#include <string>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

class TObjs;
class TFldData;

class TCllData : public TDbObj {
public:
    // RDB$COLLATION_ATTRIBUTES bits.
    static constexpr int kPadSpace = 1, kCaseInsensitive = 2, kAccentInsensitive = 4;

    explicit TCllData(TObjs* objs) : TDbObj(objs, ok::Collation) {}
    std::string CharSet;            // FOR
    std::string BaseCollation;      // FROM name or FROM EXTERNAL ('name'): the name
    int Attributes = 0;             // the bits above
    // A script's collation without PAD SPACE or NO PAD inherits its base's padding, which only the
    // server knows: its padding then matches either.
    bool PadStated = true;
    // The options string ('NUMERIC-SORT=1'), without the COLL-VERSION the server adds itself.
    std::string SpecificAttributes;

    // As isql-fb -x writes it: "CREATE COLLATION C FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE".
    std::string GetDDL() const override;
    // Equal definitions (character set, base, attributes, options); the name is not compared.
    bool SameDefinition(const TCllData& other) const;
};

// The options string as the model keeps it: COLL-VERSION taken out, the rest in order.
std::string CleanCollationAttributes(const std::string& text);

// Text that takes a collation: CHAR, VARCHAR, CSTRING and BLOB SUB_TYPE 1 (not a domain's name).
bool IsTextField(const TFldData& f);

// Links every domain, column and parameter with COLLATE of a user collation to that collation.
void LinkCollations(TObjs& objs);

// "ALTER CHARACTER SET S SET DEFAULT COLLATION C" for one entry of CharsetDefaultCollations.
std::string CharsetDefaultDDL(const std::string& charSet, const std::string& collation);

}  // namespace tarnwick::dbc
