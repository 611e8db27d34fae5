#pragma once
// The process's peak resident size so far, for tests that bound the memory an input may take.
#include <fstream>
#include <string>

namespace fbapi::testing {

// Megabytes (VmHWM of /proc/self/status); -1 when it cannot be read.
inline long peakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

}  // namespace fbapi::testing
