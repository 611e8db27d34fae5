#include "tarnwick/DBComparer/procedure.h"

#include "tarnwick/DBComparer/stored_clause.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

bool StartsWithAs(const std::string& source) {
    // Comments may stand before the AS (Firebird keeps them in the stored text).
    const std::size_t i = SkipBlanksAndComments(source, 0);
    return source.size() >= i + 2 && (source[i] == 'A' || source[i] == 'a') && (source[i + 1] == 'S' || source[i + 1] == 's') &&
           (source.size() == i + 2 || IsBlankChar(static_cast<unsigned char>(source[i + 2])) || source[i + 2] == '/' ||
            source[i + 2] == '-');
}

std::string ParameterList(const TFieldList& l, const TParamTypeText& typeText) {
    std::string r = "(";
    for (std::size_t i = 0; i < l.Count(); ++i) {
        const TFldData& f = *l.Items()[i];
        r += (i ? ",\n    " : "\n    ") + f.QuoteName(f.Name) + " " + (typeText ? typeText(f) : f.TypeText());
        // Firebird's order: NOT NULL, COLLATE, then the default.
        if (!f.Nullable) r += " NOT NULL";
        if (!f.Collation.empty()) r += " COLLATE " + f.Collation;
        // DEFAULT or "=", as the server keeps it.
        if (!f.DefaultSource.empty())
            r += EndLine(StoredDefaultSays(f.DefaultAsWritten, f.DefaultSource) ? " " + f.DefaultAsWritten
                                                                                : " = " + f.DefaultSource);
    }
    return r + ")";
}

std::string TPrcData::HeaderText(const TParamTypeText& typeText) const {
    std::string r = "CREATE PROCEDURE " + GetQuotedName();
    if (InputParams.Count() > 0) r += " " + ParameterList(InputParams, typeText);
    if (OutputParams.Count() > 0) r += "\nRETURNS " + ParameterList(OutputParams, typeText);
    return r;
}

std::string TPrcData::GetDDL() const {
    // The body is stored without the AS that opens it.
    const bool hasAs = StartsWithAs(Source);
    return HeaderText() + (hasAs ? "\n" : "\nAS\n") + Source;
}

std::string TPrcData::EmptyBodyDDL(bool create, const TParamTypeText& typeText) const {
    std::string text = TrimRight(HeaderText(typeText));
    text.replace(0, 6, create ? "CREATE" : "ALTER");
    // A procedure that returns rows stays selectable while empty.
    return text + (OutputParams.Count() > 0 ? "\nAS\nBEGIN\n  SUSPEND;\nEND" : "\nAS\nBEGIN\n  EXIT;\nEND");
}

}  // namespace tarnwick::dbc
