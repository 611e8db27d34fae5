/*
 * Writes a message to standard error first and then, if boxes are allowed and installed, passes it
 * to the callback given through setBoxes(). Until a question callback is set, questions are
 * answered No.
 */
#include "corvane/app/core/user_messages.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace corvane {

UserMessages::UserMessages() {
    const char* flag = std::getenv("CORVANE_NONINTERACTIVE");
    // The value must be exactly "1"; unset or anything else leaves the boxes on.
    interactive_ = !(flag && std::strcmp(flag, "1") == 0);
}

void UserMessages::setBoxes(ShowBox show, AskBox ask) {
    show_ = std::move(show);
    ask_ = std::move(ask);
}

void UserMessages::show(const std::string& text, MessageIcon icon) const {
    std::cerr << kProductTitle << ": " << text << std::endl;
    if (interactive_ && show_) show_(text, icon);
}

bool UserMessages::ask(const std::string& text) const {
    std::cerr << kProductTitle << ": " << text << std::endl;
    if (!interactive_ || !ask_) return false;
    return ask_(text);
}

}  // namespace corvane
