// Values compressed as a raw deflate stream (no zlib or gzip framing) at level 9, the bytes held
// as the text value; other programs read them with windowBits -15.
#include "tarnwick/block/functions/outside_jobs.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <zlib.h>

#include <string>

namespace tarnwick::block {

namespace {

constexpr int kRawDeflate = -15;  // window of 15 bits, no header
constexpr std::size_t kStep = 32768;

[[noreturn]] void raiseZlib(const z_stream& s, int code) {
    throw BlockError(BlockError::Kind::Argument, s.msg ? s.msg : zError(code));
}

std::string deflateRaw(const std::string& in) {
    z_stream s{};
    int code = deflateInit2(&s, 9, Z_DEFLATED, kRawDeflate, 8, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) raiseZlib(s, code);
    std::string out(deflateBound(&s, static_cast<uLong>(in.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    code = deflate(&s, Z_FINISH);  // the bound holds the whole stream
    const std::size_t written = s.total_out;
    deflateEnd(&s);
    if (code != Z_STREAM_END) raiseZlib(s, code);
    out.resize(written);
    return out;
}

std::string inflateRaw(const std::string& in) {
    z_stream s{};
    int code = inflateInit2(&s, kRawDeflate);
    if (code != Z_OK) raiseZlib(s, code);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buffer[kStep];
    do {
        s.next_out = reinterpret_cast<Bytef*>(buffer);
        s.avail_out = kStep;
        code = inflate(&s, Z_NO_FLUSH);
        if (code != Z_OK && code != Z_STREAM_END) {
            // A stream that ends early has no message of zlib's own: Z_BUF_ERROR's text stands.
            const std::string message = s.msg ? s.msg : zError(code);
            inflateEnd(&s);
            throw BlockError(BlockError::Kind::Argument, message);
        }
        out.append(buffer, kStep - s.avail_out);
    } while (code != Z_STREAM_END);
    inflateEnd(&s);
    return out;
}

void uvac_CompressVar(CallContext& c) {
    c.result = Value();
    if (!c.arg(0).isNull()) c.result = Value::text(deflateRaw(toText(c.arg(0))));
}

void uvac_DecompressVar(CallContext& c) {
    c.result = Value();
    if (!c.arg(0).isNull()) c.result = Value::text(inflateRaw(toText(c.arg(0))));
}

const BodyEntry kBodies[] = {
    {"uvac_CompressVar", uvac_CompressVar},
    {"uvac_DecompressVar", uvac_DecompressVar},
};

}  // namespace

std::span<const BodyEntry> compressionBodies() { return kBodies; }

}  // namespace tarnwick::block
