// A host of libtarnwick for tests, without Qt, that runs its script on main()'s thread and lends
// that thread to nobody: the block windows then run on the plugin's own thread.
//     tarnwick-plain-host SCRIPT-FILE
#include "test_host.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-plain-host SCRIPT-FILE\n");
        return 2;
    }
    auto exec = test_host::LoadExec("tarnwick-plain-host");
    if (!exec) return 2;
    exec(argv[1], test_host::OnError, test_host::OnBefore, test_host::OnAfter, test_host::OnProgress);
    std::fflush(stderr);
    return test_host::failures > 0 ? 1 : 0;
}
