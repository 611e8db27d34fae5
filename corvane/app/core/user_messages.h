#pragma once
// The one way the program's messages reach the user. Every text also goes to
// standard error, so it is seen where no window can be. With the environment
// variable CORVANE_NONINTERACTIVE=1 no box is shown and every question is
// answered as if the box were dismissed (No), so tests and scripts never block.
#include <functional>
#include <string>

namespace corvane {

inline constexpr const char* kProductTitle = "Корвейн.Велмар©";

enum class MessageIcon { Stop, Error, Warning, Information, Question };

class UserMessages {
public:
    using ShowBox = std::function<void(const std::string& text, MessageIcon icon)>;
    using AskBox = std::function<bool(const std::string& text)>;  // Yes/No; true for Yes

    UserMessages();

    void setBoxes(ShowBox show, AskBox ask);
    bool interactive() const { return interactive_; }
    // Tests that take the boxes' texts through setBoxes turn the boxes on.
    void setInteractive(bool on) { interactive_ = on; }

    void show(const std::string& text, MessageIcon icon) const;
    bool ask(const std::string& text) const;

private:
    bool interactive_;
    ShowBox show_;
    AskBox ask_;
};

}  // namespace corvane
