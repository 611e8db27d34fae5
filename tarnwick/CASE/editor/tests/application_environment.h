#pragma once
// One offscreen QApplication for a test program, ended by gtest before the process's exit handlers
// run (Qt's own statics are gone by then); one however many of the program's sources include it.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick::model::testing {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[12] = "case_editor";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// gtest owns the environment.
[[maybe_unused]] inline const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace tarnwick::model::testing
