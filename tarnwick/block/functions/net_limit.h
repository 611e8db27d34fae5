#pragma once
// The limit of every network wait of the block built-ins (HTTP, POP3, SMTP): 30 s to connect and
// 30 s without data or a reply. TARNWICK_NET_TIMEOUT gives other seconds (for tests).
#include <cstdlib>

namespace tarnwick::block {

inline long NetLimitSeconds() {
    if (const char* v = std::getenv("TARNWICK_NET_TIMEOUT")) {
        const long s = std::strtol(v, nullptr, 10);
        if (s > 0) return s;
    }
    return 30;
}

}  // namespace tarnwick::block
