#pragma once
// The one application object of a test program, made when a test first asks for it and ended by
// gtest before the process's exit handlers run: Qt's own statics (the icon cache among them) are
// gone by then, and the application's clean-up would read them.
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::testing {

template <class App>
class ApplicationEnvironment : public ::testing::Environment {
public:
    App& get() {
        if (!app_) {
            // Offscreen unless the caller gave a display platform (xcb under Xvfb for screenshots).
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            app_ = std::make_unique<App>(argc_, argv_);
        }
        return *app_;
    }
    void TearDown() override { app_.reset(); }

    // gtest owns the environment.
    static ApplicationEnvironment& add() {
        return *static_cast<ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new ApplicationEnvironment));
    }

private:
    int argc_ = 1;
    char name_[16] = "corvane_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<App> app_;
};

}  // namespace corvane::testing
