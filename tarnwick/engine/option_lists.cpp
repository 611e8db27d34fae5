/*
 * Splits option texts and comma lists into plain strings and looks values up in them by name. The
 * two splitting methods replace the whole list and share one reader for quoted parts. Items stay
 * unparsed text: each lookup searches from the front and splits at the first "=", so the first of
 * several equal names counts. The typed readers go through that search and fall back to the
 * caller's default. The parameter list works alike, but stores names and values apart.
 */
#include "tarnwick/engine/option_lists.h"

#include "tarnwick/engine/text_routines.h"

#include <charconv>

namespace tarnwick {

namespace {
// The blank (32) counts too, so blanks around separators are skipped along with line breaks.
bool IsCtl(unsigned char c) { return c >= 1 && c <= 32; }

// Appends the quoted part that starts at text[i] without its quotes (two
// quotes in a row stand for one) and moves i behind it.
void TakeQuoted(std::string_view text, std::size_t& i, char quote, std::string& item) {
    // Expects text[i] to be the opening quote and steps over it. Without a closing quote the rest
    // of the text is taken and i ends at text.size().
    for (++i; i < text.size(); ++i) {
        if (text[i] != quote) {
            item.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            item.push_back(quote);
            ++i;
        } else {
            ++i;
            return;
        }
    }
}
}  // namespace

// "A=1; B="x;y"" gives "A=1" and "B=x;y". Blanks after a separator are dropped, those before it
// stay in the item.
void TMyStringList::SetOptionsText(std::string_view text, bool keepQuotes) {
    items_.clear();
    std::size_t i = 0, n = text.size();
    while (i < n && IsCtl(text[i])) ++i;
    if (i >= n) return;
    std::string item;
    bool pending = false;   // something was read since the last separator
    while (i < n) {
        unsigned char c = text[i];
        if (c < 32 || c == ';') {
            items_.push_back(std::move(item));
            item.clear();
            pending = false;
            while (i < n && IsCtl(text[i])) ++i;
            // One ";" belongs to the break, whether it began it or follows a line end. A second
            // one makes an empty item: "A;;B" gives "A", "" and "B".
            if (i < n && text[i] == ';') {
                ++i;
                while (i < n && IsCtl(text[i])) ++i;
            }
            continue;
        }
        pending = true;
        if (c == '"') {
            // TakeQuoted serves here only to find the end; the text is then copied as written,
            // doubled quotes included.
            const std::size_t from = i;
            std::string unquoted;
            TakeQuoted(text, i, '"', keepQuotes ? unquoted : item);
            if (keepQuotes) item.append(text.substr(from, i - from));
            continue;
        }
        item.push_back(static_cast<char>(c));
        ++i;
    }
    // "A;" adds no empty item at the end, but a final "" in quotes does, as pending is set without
    // any text.
    if (pending) items_.push_back(std::move(item));
}

// Blanks with at most one comma among them form one separator: "a, b c" gives three items, "a,,b"
// an empty one in the middle.
void TMyStringList::SetCommaItems(std::string_view text) {
    items_.clear();
    std::size_t i = 0, n = text.size();
    while (i < n && IsCtl(text[i])) ++i;
    while (i < n) {
        std::string item;
        // A single quote counts only at the start of an item; in "it's" it is plain text.
        if (text[i] == '\'') {
            TakeQuoted(text, i, '\'', item);
        } else {
            // The cast keeps bytes above 127, as in UTF-8 letters, from comparing as negative and
            // ending the item.
            while (i < n && static_cast<unsigned char>(text[i]) >= 33 && text[i] != ',') {
                if (text[i] != '"') {
                    item.push_back(text[i++]);
                    continue;
                }
                // A double-quoted name ("Kw Copy") is one item, its quotes kept.
                const std::size_t from = i;
                std::string unquoted;
                TakeQuoted(text, i, '"', unquoted);
                item.append(text.substr(from, i - from));
            }
        }
        items_.push_back(std::move(item));
        while (i < n && IsCtl(text[i])) ++i;
        if (i < n && text[i] == ',') {
            ++i;
            while (i < n && IsCtl(text[i])) ++i;
        }
    }
}

std::string TMyStringList::NameOf(std::string_view item) {
    auto p = item.find('=');
    return std::string(p == std::string_view::npos ? item : item.substr(0, p));
}

std::string TMyStringList::ValueOf(std::string_view item) {
    auto p = item.find('=');
    return p == std::string_view::npos ? std::string() : std::string(item.substr(p + 1));
}

// Bare items without "=" are passed over, so ReadBool has to look for those itself.
int TMyStringList::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto p = items_[i].find('=');
        if (p != std::string::npos && SameText(std::string_view(items_[i]).substr(0, p), name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TMyStringList::Value(std::string_view name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueOf(items_[i]);
}

// The default stands in only for a missing name; an item "name=" with nothing behind it does not
// bring it back.
std::string TMyStringList::ReadString(std::string_view name, std::string_view def) const {
    int i = IndexOfName(name);
    if (i < 0) return std::string(def);
    return DequoteString(ValueOf(items_[i]), '"');
}

std::int32_t TMyStringList::ReadInteger(std::string_view name, std::int32_t def) const {
    int i = IndexOfName(name);
    if (i < 0) return def;
    std::string v = Trim(ValueOf(items_[i]));
    std::int32_t out = 0;
    const char* b = v.data();
    if (!v.empty() && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, v.data() + v.size(), out);
    // The whole value must be a number that fits 32 bits: "12k" and "3000000000" both give the
    // default.
    if (ec != std::errc() || p != v.data() + v.size() || b == v.data() + v.size()) return def;
    return out;
}

bool TMyStringList::ReadBool(std::string_view name, bool def) const {
    std::string v = UpperCase(Value(name));
    if (v == "TRUE" || v == "1") return true;
    if (v == "FALSE" || v == "0") return false;
    // Any other value, such as "YES", gives the default. Only with no value at all is a bare item
    // looked for, so "X=FALSE" wins over a bare "X".
    if (!v.empty()) return def;
    for (const auto& item : items_)
        if (SameText(item, name)) return true;
    return def;
}

// Items of blanks alone go too, and the indexes of later items move down.
void TMyStringList::DeleteEmptyLines() {
    std::erase_if(items_, [](const std::string& s) { return Trim(s).empty(); });
}

// Does not look for an earlier record of the name; a repeated one is kept and counted, though
// GetValue stops at the first.
void TScriptParams::Add(std::string_view name, std::string value) {
    items_.push_back({UpperCase(name), std::move(value)});
}

std::string TScriptParams::GetValue(std::string_view name) const {
    std::string key = UpperCase(name);
    for (const auto& p : items_)
        if (p.name == key) return p.value;
    return "NULL";
}

}  // namespace tarnwick
