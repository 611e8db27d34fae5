#include "tarnwick/CASE/editor/content_layout.h"

#include "tarnwick/CASE/table.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::model {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The field's position 0 to 7 in the table's primary key, -1 when it stands elsewhere or not at all.
int PrimaryKeyPosition(const TCaseTable& table, const std::string& field) {
    const TCKey* key = table.Keys.PrimaryKey();
    if (!key) return -1;
    for (std::size_t i = 0; i < key->Fields.size() && i < 8; ++i)
        if (SameText(key->Fields[i], field)) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::string FirstCharacters(const std::string& text, int count) {
    std::size_t end = 0;
    for (int n = 0; n < count && end < text.size(); ++n) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

std::string DrawnCaption(const TDocument& d, const std::string& name, const std::string& description) {
    std::string out;
    if (d.CaptionOptions & 1) out = name;
    if (d.CaptionOptions & 2) {
        const std::string cut = FirstCharacters(description, d.MaximalDescriptionLength);
        if (!out.empty() && !cut.empty()) out += ": ";
        out += cut;
    }
    return out;
}

int TextHeight(const QFontMetrics& fm, const QString& text) { return fm.boundingRect(text).height(); }

int CaptionHeight(const QFontMetrics& fm, const QString& caption) {
    const int h = TextHeight(fm, caption.isEmpty() ? QStringLiteral("Lp") : caption);
    return h + h / 2;
}

std::array<QString, TableRows::kColumns> TableRows::Texts(const TCField& f) const {
    return {Q(f.Name), Q(f.Domain), Q(f.GetTypeText()), f.NotNull ? QStringLiteral("NN") : QString(),
            Q(FirstCharacters(f.Description, static_cast<int>(maxDescription)))};
}

TableRows LayoutTableRows(const TCaseTable& table, const TDocument& d, const QFontMetrics& fm, double scale, bool keyImages,
                          bool fitting) {
    TableRows rows;
    const bool unitScale = std::fabs(scale - 1) < 1e-4;
    rows.rowHeight = TextHeight(fm, QStringLiteral("Lp"));
    if (unitScale && rows.rowHeight < 12) rows.rowHeight = 12;
    rows.gap = fm.horizontalAdvance(QStringLiteral("Lp"));
    rows.maxDescription = static_cast<std::size_t>(std::max(0, d.MaximalDescriptionLength));
    const std::uint32_t opt = d.TableOptions;
    rows.shown = {(opt & 0x01) != 0, (opt & 0x40) != 0, (opt & 0x04) != 0, (opt & 0x08) != 0, (opt & 0x02) != 0};
    const bool iconsOn = keyImages && (fitting || (opt & 0x30) != 0);
    const bool primaryIcons = fitting || (opt & 0x20) != 0, foreignIcons = (opt & 0x10) != 0;
    rows.iconSize = unitScale ? 12 : rows.rowHeight - 4;
    rows.iconGap = unitScale ? 2 : 5;
    for (const auto& f : table.Fields.items) {
        rows.anyNotNull = rows.anyNotNull || f->NotNull;
        const auto texts = rows.Texts(*f);
        for (int c = 0; c < TableRows::kColumns; ++c)
            if (rows.shown[c]) rows.widest[c] = std::max(rows.widest[c], fm.horizontalAdvance(texts[static_cast<std::size_t>(c)]));
        TableRows::Icons icons;
        if (iconsOn) {
            if (primaryIcons) icons.primary = PrimaryKeyPosition(table, f->Name);
            icons.foreign = foreignIcons && table.Keys.IsForeignKeyField(f->Name);
            rows.iconColumns = std::max(rows.iconColumns, (icons.primary >= 0 ? 1 : 0) + (icons.foreign ? 1 : 0));
        }
        rows.icons.push_back(icons);
    }
    int x = rows.iconColumns == 0 ? 3 : rows.iconColumns * (rows.iconSize + rows.iconGap);
    for (int c = 0; c < TableRows::kColumns; ++c) {
        rows.columnX[c] = x;
        if (!rows.Shows(c)) continue;
        if (fitting && c == TableRows::kDescription && rows.widest[c] == 0) continue;
        x += rows.widest[c] + rows.gap;
    }
    rows.end = x;
    return rows;
}

}  // namespace tarnwick::model
