// POP3 sessions (uvac_pop3_): a session opened by a block lives in its handle table and is freed
// with it. Every function given a handle that is no open session (NULL, 0, a closed one, another
// kind) does nothing and gives NULL.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/pop3_session.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/option_lists.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::block {

namespace {

data::HandleTable& Handles(CallContext& c) { return data::DataOf(c.block).Handles(); }
// Sets the result to NULL before the lookup, so a caller that gets no session can simply return.
Pop3Session* Find(CallContext& c) {
    c.result = Value();
    return Handles(c).find<Pop3Session>(c.arg(0));
}

// toupper is undefined for negative values other than EOF, so each byte passes through unsigned
// char first.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::toupper(ch); });
    return s;
}

// Only fills in a session and stores it; nothing is connected until a connect function is called.
// A NULL argument gives a session with port 110 and no host, which uvac_pop3_SetProperty can
// supply later.
void uvac_pop3_OpenSession(CallContext& c) {
    auto s = std::make_unique<Pop3Session>();
    if (!c.arg(0).isNull()) {
        TMyStringList list;
        list.SetOptionsText(toText(c.arg(0)));
        if (const std::string port = list.Value("Port"); !port.empty()) s->port = port;
        s->host = list.Value("Host");
        s->user = list.Value("UserName");
        // The short names are read after the long ones and win when not empty: UserName=a with
        // User=b gives b, while an empty User keeps a. Password and Pass work the same way.
        if (const std::string user = list.Value("User"); !user.empty()) s->user = user;
        s->password = list.Value("Password");
        if (const std::string pass = list.Value("Pass"); !pass.empty()) s->password = pass;
    }
    c.result = Value::int32(Handles(c).add(std::move(s)));
}

void uvac_pop3_CloseSession(CallContext& c) {
    if (!Find(c)) return;
    // Only the number is passed on, without the kind of object, so the check by Find above is what
    // keeps a handle of another kind from being released here.
    Handles(c).releaseAnywhere(data::HandleTable::handleNumber(c.arg(0)));
}

void uvac_pop3_Connect(CallContext& c) {
    if (Pop3Session* s = Find(c)) c.result = Value::boolean(s->Connect());
}
void uvac_pop3_ConnectAndAuth(CallContext& c) {
    if (Pop3Session* s = Find(c)) c.result = Value::boolean(s->ConnectAndAuth());
}

// The method is a template argument, so each command becomes a plain function of its own that fits
// the table below.
template <bool (Pop3Session::*Command)()>
void SimpleCommand(CallContext& c) {
    if (Pop3Session* s = Find(c)) c.result = Value::boolean((s->*Command)());
}

template <bool (Pop3Session::*Command)(long)>
void NumberedCommand(CallContext& c) {
    // The number is converted only once a session is found, so a bad number given with a closed
    // handle raises nothing.
    if (Pop3Session* s = Find(c)) c.result = Value::boolean((s->*Command)(static_cast<long>(toInt64(c.arg(1)))));
}

// The property of that upper-cased name; false for a name outside the table.
bool Property(const Pop3Session& s, const std::string& name, Value& result) {
    // A password shows as eight asterisks whatever its length, or as empty text when there is
    // none. LASTRESPONSE is NULL while no answer is held, whereas the other line lists then give
    // empty text.
    if (name == "HOST") result = Value::text(s.host);
    else if (name == "PORT") result = Value::text(s.port);
    else if (name == "USER" || name == "USERNAME") result = Value::text(s.user);
    else if (name == "PASS" || name == "PASSWORD") result = Value::text(s.password.empty() ? "" : "********");
    else if (name == "STATE") result = Value::int32(s.StateCode());
    else if (name == "MSGDATA" || name == "MESSAGEDATA") result = Value::text(JoinLines(s.MessageLines()));
    else if (name == "LASTRESPONSE") result = s.Responses().empty() ? Value() : Value::text(JoinLines(s.Responses()));
    else if (name == "UIDL") result = Value::text(JoinLines(s.UidlLines()));
    else if (name == "LIST") result = Value::text(JoinLines(s.ListLines()));
    else return false;
    return true;
}

// Looks the session up without Find, so c.result keeps the value it had on entry when the session,
// the name or the property is missing.
void uvac_pop3_GetProperty(CallContext& c) {
    Pop3Session* s = Handles(c).find<Pop3Session>(c.arg(0));
    if (s && !c.arg(1).isNull()) Property(*s, Upper(toText(c.arg(1))), c.result);
}

// Four properties can be set, under six names; any other name changes nothing. A new host or port
// matters at the next connect, a new user or password at the next command that sends it.
void uvac_pop3_SetProperty(CallContext& c) {
    Pop3Session* s = Handles(c).find<Pop3Session>(c.arg(0));
    if (!s || c.arg(1).isNull()) return;
    const std::string name = Upper(toText(c.arg(1)));
    // NULL is stored as empty text; for PORT that makes the next connect use 110.
    const std::string value = c.arg(2).isNull() ? std::string() : toText(c.arg(2));
    if (name == "HOST") s->host = value;
    else if (name == "PORT") s->port = value;
    else if (name == "USER" || name == "USERNAME") s->user = value;
    else if (name == "PASS" || name == "PASSWORD") s->password = value;
    else return;
    // The result is read back through Property, so setting a password returns the asterisks and
    // not the text.
    Property(*s, name, c.result);
}

constexpr BodyEntry kBodies[] = {
    {"uvac_pop3_OpenSession", uvac_pop3_OpenSession},
    {"uvac_pop3_CloseSession", uvac_pop3_CloseSession},
    {"uvac_pop3_Connect", uvac_pop3_Connect},
    {"uvac_pop3_ConnectAndAuth", uvac_pop3_ConnectAndAuth},
    {"uvac_pop3_User", SimpleCommand<&Pop3Session::User>},
    {"uvac_pop3_Pass", SimpleCommand<&Pop3Session::Pass>},
    {"uvac_pop3_List", SimpleCommand<&Pop3Session::List>},
    {"uvac_pop3_Uidl", SimpleCommand<&Pop3Session::Uidl>},
    {"uvac_pop3_Quit", SimpleCommand<&Pop3Session::Quit>},
    {"uvac_pop3_Retr", NumberedCommand<&Pop3Session::Retr>},
    {"uvac_pop3_Dele", NumberedCommand<&Pop3Session::Dele>},
    {"uvac_pop3_GetProperty", uvac_pop3_GetProperty},
    {"uvac_pop3_SetProperty", uvac_pop3_SetProperty},
};

}  // namespace

std::span<const BodyEntry> pop3Bodies() { return kBodies; }

}  // namespace tarnwick::block
