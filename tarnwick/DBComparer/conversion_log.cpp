/*
 * Joins the logged notes in their order, without their statements; an empty log gives an empty
 * text.
 */
#include "tarnwick/DBComparer/conversion_log.h"

namespace tarnwick::dbc {

std::string TConversionLog::Text() const {
    std::string r;
    for (const auto& e : entries_) r += e.Text + "\n";
    return r;
}

}  // namespace tarnwick::dbc
