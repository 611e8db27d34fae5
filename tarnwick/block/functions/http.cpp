// HTTP sessions (uvac_http_): a session opened by a block lives in its handle table and is freed
// with it. Every function given a handle that is no open session (NULL, 0, a closed one, another
// kind) does nothing and gives NULL.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/http_session.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/option_lists.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::block {

namespace {

data::HandleTable& Handles(CallContext& c) { return data::DataOf(c.block).Handles(); }

// The session of the first argument; nullptr (the result NULL) for anything that is no session.
HttpSession* Session(CallContext& c) {
    // The NULL is set before the lookup, so a function that gets nullptr can just return. Get,
    // GetAsync, CloseSession and Abort never replace it, so they answer NULL for an open session
    // too.
    c.result = Value();
    return Handles(c).find<HttpSession>(c.arg(0));
}

// Option values later become parts of requests, such as the Proxy-Connection line, where a CR LF
// would begin a line of its own. The error names the option but not its value, which may be a
// password. Bytes from 128 up pass, as ch is unsigned.
std::string Option(const TMyStringList& list, std::string_view name) {
    std::string v = list.Value(name);
    for (unsigned char ch : v)
        if (ch < 32 || ch == 127)
            throw BlockError(BlockError::Kind::Argument,
                             "uvac_http_OpenSession: the option " + std::string(name) + " holds a control character");
    return v;
}

void uvac_http_OpenSession(CallContext& c) {
    HttpOptions o;
    // NULL opens a session with the defaults of HttpOptions. Its URL is empty, so a later request
    // raises in CheckHttpUrl, not here.
    if (!c.arg(0).isNull()) {
        TMyStringList list;
        list.SetOptionsText(toText(c.arg(0)));
        o.url = Option(list, "URL");
        o.rangeBegin = Option(list, "ContentRangeBegin");
        o.rangeEnd = Option(list, "ContentRangeEnd");
        o.user = Option(list, "UserName");
        o.password = Option(list, "Password");
        o.proxy = Option(list, "Proxy");
        o.proxyConnection = Option(list, "ProxyConnection");
        o.proxyUser = Option(list, "ProxyUserName");
        o.proxyPassword = Option(list, "ProxyPassword");
        const std::string port = Option(list, "ProxyPort");
        // Without the option the port stays 80.
        if (!port.empty()) o.proxyPort = static_cast<long>(toInt64(Value::text(port)));
    }
    c.result = Value::int32(Handles(c).add(std::make_unique<HttpSession>(std::move(o))));
}

void uvac_http_CloseSession(CallContext& c) {
    if (!Session(c)) return;
    // The session's destructor aborts a request that still runs and joins its thread.
    Handles(c).releaseAnywhere(static_cast<std::int32_t>(toInt64(c.arg(0))));
}

void uvac_http_Get(CallContext& c) {
    if (HttpSession* s = Session(c)) {
        // The URL is checked at each request, not on opening, so the error names the function that
        // wanted to fetch.
        CheckHttpUrl(s->Options().url, "uvac_http_Get");
        s->Get();
    }
}

void uvac_http_GetAsync(CallContext& c) {
    if (HttpSession* s = Session(c)) {
        CheckHttpUrl(s->Options().url, "uvac_http_GetAsync");
        s->GetAsync();
    }
}

void uvac_http_GetHeader(CallContext& c) {
    if (HttpSession* s = Session(c)) {
        CheckHttpUrl(s->Options().url, "uvac_http_GetHeader");
        // A transport failure gives false here, where uvac_http_Get raises; a busy session raises
        // in both.
        c.result = Value::boolean(s->GetHeader());
    }
}

void uvac_http_Data(CallContext& c) {
    if (HttpSession* s = Session(c)) c.result = Value::text(s->Data());
}
void uvac_http_RcvdCount(CallContext& c) {
    // Counts the body bytes of the latest request alone, while Data joins all bodies: after two
    // answers of 100 bytes Data holds 200 and this gives 100.
    if (HttpSession* s = Session(c)) c.result = Value::integer(s->RcvdCount());
}
void uvac_http_Header(CallContext& c) {
    if (HttpSession* s = Session(c)) c.result = Value::text(s->Header());
}
void uvac_http_HeaderSection(CallContext& c) {
    HttpSession* s = Session(c);
    if (s && !c.arg(1).isNull()) c.result = Value::text(s->HeaderSection(toText(c.arg(1))));
}
void uvac_http_State(CallContext& c) {
    if (HttpSession* s = Session(c)) c.result = Value::integer(s->StateCode());
}

void uvac_http_StatusCode(CallContext& c) {
    // 0 while a request runs and after one that got no answer, since the status is stored only
    // when the transfer has ended.
    if (HttpSession* s = Session(c)) c.result = Value::integer(s->StatusCode());
}

void uvac_http_Abort(CallContext& c) {
    // Only signals the session's thread and does not wait for it, so a new request made at once
    // may still find the session busy.
    if (HttpSession* s = Session(c)) s->Abort();
}

void uvac_http_GetProperty(CallContext& c) {
    // An unknown name leaves the result as the caller preset it.
    HttpSession* s = Handles(c).find<HttpSession>(c.arg(0));
    // Session() is not used above because it would overwrite the preset result; a missing session
    // or a NULL name leaves the preset as well.
    if (!s || c.arg(1).isNull()) return;
    std::string name = toText(c.arg(1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::toupper(ch); });
    const HttpOptions& o = s->Options();
    // The user name, the passwords and the proxy options have no branch here, so asking for them
    // counts as an unknown name.
    if (name == "CRB" || name == "CONTENTRANGEBEGIN") c.result = Value::text(o.rangeBegin);
    else if (name == "CRE" || name == "CONTENTRANGEEND") c.result = Value::text(o.rangeEnd);
    else if (name == "URL") c.result = Value::text(o.url);
    else if (name == "STATUSCODE") c.result = Value::integer(s->StatusCode());
    else if (name == "STATE") c.result = Value::integer(s->StateCode());
    else if (name == "DATA") c.result = Value::text(s->Data());
    else if (name == "RCVDCOUNT") c.result = Value::integer(s->RcvdCount());
    else if (name == "HEADER") c.result = Value::text(s->Header());
}

// The functions have internal linkage, so a new one is reached from outside only through an entry
// here.
constexpr BodyEntry kBodies[] = {
    {"uvac_http_OpenSession", uvac_http_OpenSession}, {"uvac_http_CloseSession", uvac_http_CloseSession},
    {"uvac_http_Get", uvac_http_Get},                 {"uvac_http_GetAsync", uvac_http_GetAsync},
    {"uvac_http_GetHeader", uvac_http_GetHeader},     {"uvac_http_Data", uvac_http_Data},
    {"uvac_http_RcvdCount", uvac_http_RcvdCount},     {"uvac_http_Header", uvac_http_Header},
    {"uvac_http_HeaderSection", uvac_http_HeaderSection}, {"uvac_http_State", uvac_http_State},
    {"uvac_http_StatusCode", uvac_http_StatusCode},   {"uvac_http_Abort", uvac_http_Abort},
    {"uvac_http_GetProperty", uvac_http_GetProperty},
};

}  // namespace

std::span<const BodyEntry> httpBodies() { return kBodies; }

}  // namespace tarnwick::block
