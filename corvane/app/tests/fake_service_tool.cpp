// The fake update service as a program of its own, for the tests that drive the real Corvane
// by X input: it writes the program folder's settings (the account, its password encrypted
// with the folder's key), serves the packages and logs every request, one a line, to
// FOLDER/service.log, until its standard input closes.
//   corvane_fake_service FOLDER MODE PACKAGE...
// MODE: "plain"; "serve" (as plain, the settings left to the user); "busy" (every log-on after the first answers "Too many connections");
// "hold" (the second log-on, the commit's, waits until FOLDER/release-logon exists, and the
// answer to "fix" until FOLDER/release-fix does, each at most 120 s).
#include "corvane/app/core/password_cipher.h"
#include "corvane/updater/tests/fake_update_service.h"
#include "temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

using corvane::PasswordCipher;
using corvane::testing::readFile;
using corvane::testing::writeFile;
using corvane::updater::testing::FakeUpdateService;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: corvane_fake_service FOLDER plain|serve|busy|hold PACKAGE...\n";
        return 2;
    }
    const std::string folder = argv[1], mode = argv[2];
    FakeUpdateService service;
    for (int i = 3; i < argc; ++i) service.packages.push_back(readFile(argv[i]));
    std::mutex logMutex;
    std::ofstream log(folder + "/service.log", std::ios::app);
    std::atomic<int> logOns{0};
    service.onRequest = [&](const std::string& action) {
        {
            std::lock_guard lock(logMutex);
            log << action << std::endl;
        }
        const bool commitLogOn = action == "checkauth" && ++logOns >= 2;
        if (commitLogOn && mode == "busy") service.busyAnswers = 1;
        if (mode != "hold" || !(commitLogOn || action == "fix")) return;
        const std::string release = folder + (action == "fix" ? "/release-fix" : "/release-logon");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!std::filesystem::exists(release) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    if (mode != "serve") {
        const PasswordCipher cipher(PasswordCipher::loadOrCreatePassPhrase(folder + "/Corvane.key"));
        writeFile(folder + "/Corvane.ini",
                  "[AppSettings]\nCheckNewVerOnStart=0\nDontCheckAutoStartAppOnStart=1\n"
                  "[Database]\nAutoOptimizationDDB=0\n"
                  "[KWService]\nDMode=" + service.hostPort() + "\nServiceUser=" + service.user +
                      "\nServicePassword=" + cipher.encrypt(service.password) +
                      "\nLogonAttemps=3\nLogonSleepDuration=60\n");
    }
    std::cout << service.hostPort() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
