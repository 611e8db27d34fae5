#pragma once
// The main thread a host lends to the block windows (tarnwick_lend_main_thread in tarnwick.h): Qt
// takes the first thread that touches it as its main thread and wants its application there, so
// the window plugin is opened, and its application runs, on that thread.
#include <string>

namespace tarnwick::block::ui {

// Opens the plugin at path on the host's lent main thread and starts its application there. False
// when the host lends no thread (the caller opens the plugin itself); else true, with the plugin's
// handle (nullptr when it could not be loaded).
bool OpenOnLentMainThread(const std::string& path, void*& handle);

}  // namespace tarnwick::block::ui
