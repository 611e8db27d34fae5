#pragma once
// A stored procedure: input and output parameters and the body (Source,
// from AS on).
#include <functional>
#include <memory>

#include "tarnwick/DBComparer/fields_owner.h"

namespace tarnwick::dbc {

struct TOtherProcedureOptions;

// Whether a module's body text opens with the word AS (a trigger's does, a procedure's may not).
bool StartsWithAs(const std::string& source);
// A parameter's type as a header writes it (TypeText unless a caller gives another).
using TParamTypeText = std::function<std::string(const TFldData&)>;
// "(\n    NAME TYPE [NOT NULL] [COLLATE C] [= default], ...)" as a procedure's or function's header writes it.
std::string ParameterList(const TFieldList& params, const TParamTypeText& typeText = {});

class TPrcData : public TDbObj {
public:
    explicit TPrcData(TObjs* objs, std::uint8_t kind = ok::Procedure) : TDbObj(objs, kind) {}
    ~TPrcData() override { ClearParams(); }
    TFieldList InputParams, OutputParams;

    void ClearParams() {
        InputParams.Clear();
        OutputParams.Clear();
    }
    TFldData* FieldByName(const std::string& name) const override {
        if (TFldData* f = InputParams.Find(name)) return f;
        return OutputParams.Find(name);
    }
    std::string GetDDL() const override;
    // CREATE (else ALTER) PROCEDURE with its header and an empty body, selectable when it returns rows.
    std::string EmptyBodyDDL(bool create, const TParamTypeText& typeText = {}) const;
    // "CREATE PROCEDURE N (...)\nRETURNS (...)": the text before AS.
    std::string HeaderText(const TParamTypeText& typeText = {}) const;

    bool IsFunction = false;  // other servers: a FUNCTION rather than a PROCEDURE
    // The other kinds' result type, language, RETURNS TABLE ... (other_modules.h); none: the defaults.
    std::shared_ptr<const TOtherProcedureOptions> OtherOptions;
};

}  // namespace tarnwick::dbc
