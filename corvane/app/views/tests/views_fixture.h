#pragma once
// The main window on a copy of the demo database (with a wanted list and a
// built result), in a temporary program folder. Dialogs are driven by the
// test through the window's dialog runner; isql-fb reads the file after the
// window has let it go.
#include "corvane/app/application.h"
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/main_window.h"
#include "corvane/app/tests/temp_folder.h"
#include "corvane/app/views/thread_data_set.h"
#include "corvane/app/views/view_mngr.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace corvane::testing {

// The demo database with a wanted list, its result and one title ordered by hand; made once per run.
const std::string& demoDatabase();

// Runs isql-fb on a database file and returns what it prints.
std::string isql(const std::string& dbFile, const std::string& sql);

CorvaneApplication& app();

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program's window and module on the folder; limitedBuffer as the "lbs" switch.
    void start(bool limitedBuffer = false);
    // Runs the queued dialog drivers from now on (start() turns it on after the start-up).
    void driveDialogs();
    // Called by start() before the start-up sequence, once the window and the module exist.
    std::function<void()> beforeStart_;
    // Lets the window go (and the database with it).
    void stop();
    // Switches and waits until the worker has opened the view.
    THxViewMngr& show(int kind);
    void waitIdle();
    // The next dialogs the program runs; each returns the dialog's result.
    void expectDialog(std::function<int(QDialog&)> driver) { dialogs_.push_back(std::move(driver)); }
    // A dialog that the running dialog opens, before those queued already.
    void expectNestedDialog(std::function<int(QDialog&)> driver) { dialogs_.push_front(std::move(driver)); }
    std::string query(const std::string& sql) { return isql(dbFile(), sql); }
    std::string dbFile() const { return folder_.file("db/STORAGE.FDB"); }
    std::vector<std::string> headers();
    void screenshot(const std::string& name);
    // The whole screen (windows of their own, the window manager's frames), under Xvfb.
    void screenShot(const std::string& name);

    TempFolder folder_;
    std::unique_ptr<UserMessages> messages_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<AppModule> module_;
    std::deque<std::function<int(QDialog&)>> dialogs_;
    int unexpectedDialogs_ = 0;
};

}  // namespace corvane::testing
