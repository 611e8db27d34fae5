#pragma once
// An exception and its message.
#include "tarnwick/DBComparer/db_obj.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

class TExcData : public TDbObj {
public:
    explicit TExcData(TObjs* objs) : TDbObj(objs, ok::Exception) {}
    std::string Message;
    std::string GetDDL() const override {
        return "CREATE EXCEPTION " + GetQuotedName() + " " + MessageLiteral();
    }
    // The message as the server stores it (unconverted bytes of the writing client), as a
    // literal that gives those bytes back under any SET NAMES.
    std::string MessageLiteral() const { return ByteExactLiteral(Message); }
};

}  // namespace tarnwick::dbc
