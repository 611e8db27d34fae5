/*
 * Supplies the fixed colours and font that HtmlExport::setTemplate() copies into its style. The
 * enum value serves directly as the index into the table, so the two must be kept in the same
 * order.
 */
#pragma once
// The nine colour templates of the HTML export, as their colours stand in the page.
#include <array>
#include <string_view>

namespace tarnwick::exporting {

// Custom stays last because it has no table entry; a new template goes before it, with its row at
// the same position and the array size raised.
enum class HtmlTemplate { BW, Classic, ColorFul, Gray, MSMoney, Murky, Olive, Plain, Simple, Custom };

struct HtmlColours {
    std::string_view background, link, visited, active, text, font;
    std::string_view headerBg, headerText, tableBg, tableText, oddBg;
};

// Values follow the member order of HtmlColours. Classic is 1, so it takes the second row, with
// background #333399.
inline constexpr std::array<HtmlColours, 9> kHtmlTemplates{{
    {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#000000", "Arial", "#000000", "#FFFFFF", "#FFFFFF", "#000000", "#F3F3F3"},
    {"#333399", "#69EF7D", "#FF00FF", "#00FF00", "#FFFFFF", "Arial", "#FF0000", "#FFFFFF", "#007AEC", "#FFFFFF", "#006BCE"},
    {"#339966", "#0066CC", "#923FC1", "#0000FF", "#FFFFFF", "Arial", "#CC0033", "#FFFFFF", "#FFFFFF", "#000000", "#FAF100"},
    {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#000000", "Arial", "#808080", "#FFFFFF", "#FFFFFF", "#000000", "#EEEEEE"},
    {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#000000", "Arial", "#CEC6B5", "#000000", "#DEE7DE", "#000000", "#FFFBF0"},
    {"#317676", "#FFE760", "#CCCC39", "#FFFF00", "#FFFFFF", "Arial", "#3A9393", "#FFFFFF", "#276262", "#FFE760", "#367800"},
    {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#5F605F", "Arial", "#CFC890", "#000000", "#FFFFFF", "#5F605F", "#FFFFCF"},
    {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#000000", "Arial", "#068FE6", "#FFFFFF", "#FFFFFF", "#000000", "#FFFCD9"},
    {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#004080", "Arial", "#336699", "#FFFFFF", "#FFFFFF", "#000000", "#FFFFCF"},
}};

}  // namespace tarnwick::exporting
