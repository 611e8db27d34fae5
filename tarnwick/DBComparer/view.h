#pragma once
// A view: its columns and its SELECT (Source, the text after AS).
#include <map>
#include <memory>
#include <string>

#include "tarnwick/DBComparer/fields_owner.h"

namespace tarnwick::dbc {

struct TOtherViewOptions;

class TViwData : public TDbObj {
public:
    explicit TViwData(TObjs* objs) : TDbObj(objs, ok::View) {}
    ~TViwData() override { Fields.Clear(); }
    TFieldList Fields;
    bool ColumnListGiven = false;  // the statement named its columns
    // A script's COMMENT ON COLUMN of a view that names no columns: the description by column name.
    std::map<std::string, std::string> ColumnDescriptions;
    // Oracle's object views, MS SQL's WITH options, MySQL's ALGORITHM ... (other_modules.h).
    std::shared_ptr<const TOtherViewOptions> OtherOptions;

    TFldData* FieldByName(const std::string& name) const override { return Fields.Find(name); }
    std::string GetDDL() const override {
        std::string r = "CREATE VIEW " + GetQuotedName();
        if (Fields.Count() > 0) {
            r += " (";
            for (std::size_t i = 0; i < Fields.Count(); ++i)
                r += (i ? ", " : "") + QuoteName(Fields.Items()[i]->Name);
            r += ")";
        }
        return r + " AS\n" + Source;
    }
};

// Master and target views read alike. A script's view without a column list takes the names its
// SELECT gives, which the database lists: the two then compare by their SELECT alone.
bool SameView(const TViwData& master, const TViwData& target);

// A SELECT ending in WITH CHECK [OPTION], in any letter case, ends in "WITH CHECK OPTION".
std::string CompleteCheckOption(const std::string& select);

}  // namespace tarnwick::dbc
