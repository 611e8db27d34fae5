#pragma once
// A table constraint: primary key, unique, foreign key or check.
#include <string>
#include <vector>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

// The word of a foreign key's update or delete rule (nullptr for none).
const char* RuleWord(int rule);

class TCtrData : public TDbObj {
public:
    // Default (MS SQL, Sybase ASE), NotNull (Oracle) and References belong to other servers.
    enum Kind : std::uint8_t { PrimaryKey = 0, Unique = 1, ForeignKey = 2, Check = 3, Default = 5, NotNull = 6, References = 7 };
    explicit TCtrData(TObjs* objs) : TDbObj(objs, ok::ForeignKey) {}

    Kind CtrKind() const { return kind_; }
    void SetKind(Kind k);

    std::string TableName;
    std::vector<std::string> Columns;
    std::string RefTable;
    std::vector<std::string> RefColumns;
    // 0 not set (the server's RESTRICT), 1 RESTRICT, 2 CASCADE, 3 SET DEFAULT, 4 SET NULL, 5 NO ACTION
    // stated (Firebird keeps it apart from an unset rule)
    int UpdateRule = 0;
    int DeleteRule = 0;
    std::string IndexName;  // USING INDEX
    std::string SourceAsWritten;  // a check as the database stores it ("check(a > 0)"), when known
    bool DescIndex = false;
    int Occurrence = 0;  // an unnamed constraint alike to earlier ones of its list: how many came before

    // "CONSTRAINT N PRIMARY KEY (A, B)" and the other forms, without ALTER TABLE.
    std::string ConstraintText() const;
    std::string GetDDL() const override;  // ALTER TABLE ... ADD ...
    // Named constraints by name; unnamed ones by their text in dialect 1, so
    // equal definitions meet.
    std::string GetKey() const override;
    static std::string ColumnList(const TDbObj& quoter, const std::vector<std::string>& cols);

private:
    Kind kind_ = ForeignKey;
};

}  // namespace tarnwick::dbc
