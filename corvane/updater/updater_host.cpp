/*
 * Splits a text with answerLines and passes each line to the host's log().
 */
#include "corvane/updater/updater_host.h"

#include "corvane/updater/answer_text.h"

namespace corvane::updater {

void UpdaterHost::logLines(std::string_view text, int level) {
    for (const auto& line : answerLines(text)) log(line, level);
}

}  // namespace corvane::updater
