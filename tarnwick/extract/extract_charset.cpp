// The extractor's texts between the connection's character set and the script's: file names in
// UTF-8, and row values of a connection without a set taken from each column's set into the
// script's (UTF8), so that one script holds one set; a clause's literals in each column's set.
#include "tarnwick/extract/extractor.h"
#include "tarnwick/extract/clause_literals.h"
#include "tarnwick/extract/object_file_name.h"

namespace tarnwick {

std::string TpFIBExtract::FileNameOf(const std::string& object, const std::string& ext) const {
    try {
        return ObjectFileName(names_.ToUtf8(object), ext);
    } catch (const CharsetError&) {
        // a name the connection's set cannot read keeps its bytes
        return ObjectFileName(object, ext);
    }
}

std::optional<std::string> TpFIBExtract::ScriptText(std::string_view bytes, const fbapi::Column& column) const {
    const int from = names_.SetOf(column);
    bool ascii = true;
    for (const char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(bytes);
    // Bytes of no set go as they are, as X'..' (which no SET NAMES garbles).
    if (from == kCharsetNone || from == kCharsetOctets) return std::nullopt;
    try {
        return RecodeCharset(bytes, from, scriptNames_.SetOf());
    } catch (const CharsetError&) {
        return std::nullopt;
    }
}

std::unique_ptr<fbapi::Statement> TpFIBExtract::DataQuery(const std::string& select) {
    if (!names_.HasSet()) {
        const extract::ClauseLiterals split = extract::SplitClauseLiterals(select);
        if (!split.literals.empty()) {
            std::unique_ptr<fbapi::Statement> q;
            try {
                q = std::make_unique<fbapi::Statement>(ReadTransaction(), split.text, false);
            } catch (const std::exception&) {
                // a literal where no parameter may stand: the clause goes as it was written
            }
            if (q && q->params().size() == split.literals.size()) {
                try {
                    for (std::size_t i = 0; i < split.literals.size(); ++i)
                        q->setText(static_cast<int>(i), names_.FromUtf8(split.literals[i], q->params()[i].charset));
                    return q;
                } catch (const CharsetError&) {
                    // a literal its column's set cannot hold matches nothing there: as written
                }
            }
        }
    }
    return std::make_unique<fbapi::Statement>(ReadTransaction(), select, false);
}

}  // namespace tarnwick
