#include "tarnwick/export/held_rows.h"
#include "tarnwick/export/export_error.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarnwick::exporting {

namespace {

using Kind = ExportValue::Kind;

std::int64_t PackDate(const fbapi::Date& d) {
    return (static_cast<std::int64_t>(d.year) * 16 + d.month) * 32 + d.day;
}

fbapi::Date UnpackDate(std::int64_t v) {
    fbapi::Date d;
    d.day = static_cast<int>(v % 32);
    v /= 32;
    d.month = static_cast<int>(v % 16);
    d.year = static_cast<int>(v / 16);
    return d;
}

}  // namespace

void HeldRows::append(const std::vector<ExportValue>& row) {
    for (const ExportValue& v : row) {
        if (count_ % kBlock == 0) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlock);
        }
        Held h;
        h.kind = static_cast<std::uint8_t>(v.kind);
        switch (v.kind) {
            case Kind::Null: break;
            case Kind::Boolean: h.boolean = v.boolean; break;
            case Kind::Integer: h.a = v.integer; break;
            case Kind::Exact:
                h.a = v.integer;
                h.scale = static_cast<std::int8_t>(v.scale);
                break;
            case Kind::Real: std::memcpy(&h.a, &v.real, sizeof h.a); break;
            case Kind::Text:
                if (v.text.size() > std::numeric_limits<std::uint32_t>::max())
                    throw ExportError("A text of " + std::to_string(v.text.size()) + " bytes is past the 4 GiB an export holds");
                if (texts_.empty() || texts_.back().capacity() - texts_.back().size() < v.text.size()) {
                    texts_.emplace_back();
                    texts_.back().reserve(std::max(kTextBlock, v.text.size()));
                }
                h.a = static_cast<std::int64_t>(((texts_.size() - 1) << 32) | texts_.back().size());
                h.b = static_cast<std::uint32_t>(v.text.size());
                texts_.back() += v.text;
                break;
            case Kind::DateTime:
                h.a = PackDate(v.date);
                h.b = static_cast<std::uint32_t>(((v.time.hour * 60 + v.time.minute) * 60 + v.time.second) * 10000 +
                                                 v.time.fraction);
                break;
        }
        blocks_.back().push_back(h);
        ++count_;
    }
    starts_.push_back(count_);
}

void HeldRows::take(std::size_t r, std::vector<ExportValue>& row) {
    const std::size_t first = starts_[r], count = width(r);
    row.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Held& h = at(first + i);
        ExportValue& v = row[i];
        v.kind = static_cast<Kind>(h.kind);
        switch (v.kind) {
            case Kind::Null: break;
            case Kind::Boolean: v.boolean = h.boolean; break;
            case Kind::Integer: v.integer = h.a; break;
            case Kind::Exact:
                v.integer = h.a;
                v.scale = h.scale;
                break;
            case Kind::Real: std::memcpy(&v.real, &h.a, sizeof v.real); break;
            case Kind::Text: v.text.assign(textOf(h)); break;
            case Kind::DateTime: {
                v.date = UnpackDate(h.a);
                std::uint32_t t = h.b;
                v.time.fraction = static_cast<int>(t % 10000);
                t /= 10000;
                v.time.second = static_cast<int>(t % 60);
                t /= 60;
                v.time.minute = static_cast<int>(t % 60);
                v.time.hour = static_cast<int>(t / 60);
                break;
            }
        }
    }
    // Blocks wholly given out are let go as the rows are written.
    for (std::size_t b = first / kBlock; b < (first + count) / kBlock; ++b) std::vector<Held>().swap(blocks_[b]);
    if (r + 1 == rows()) std::vector<std::string>().swap(texts_);
}

std::string_view HeldRows::textOf(const Held& h) const {
    const auto a = static_cast<std::uint64_t>(h.a);
    return std::string_view(texts_[a >> 32]).substr(a & 0xFFFFFFFFu, h.b);
}

bool HeldRows::isText(std::size_t r, std::size_t field) const {
    return field < width(r) && at(starts_[r] + field).kind == static_cast<std::uint8_t>(Kind::Text);
}

std::string_view HeldRows::text(std::size_t r, std::size_t field) const {
    if (!isText(r, field)) return {};
    return textOf(at(starts_[r] + field));
}

}  // namespace tarnwick::exporting
