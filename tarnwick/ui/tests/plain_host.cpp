// A host of libtarnwick for tests, without Qt, that runs its script on main()'s thread and lends
// that thread to nobody: the block windows then run on the plugin's own thread.
//     tarnwick-plain-host [-a FILE] SCRIPT-FILE
// -a: AbortScript once FILE exists (test_host.h).
#include "test_host.h"

#include <cstdio>

int main(int argc, char** argv) {
    const std::string abortWhen = test_host::AbortOption(argc, argv);
    if (argc != 2 && abortWhen.empty()) {
        std::fprintf(stderr, "usage: tarnwick-plain-host [-a FILE] SCRIPT-FILE\n");
        return 2;
    }
    auto exec = test_host::LoadExec("tarnwick-plain-host");
    if (!exec) return 2;
    test_host::AbortWhen aborter(abortWhen);
    exec(argv[argc - 1], test_host::OnError, test_host::OnBefore, test_host::OnAfter, test_host::OnProgress);
    aborter.Returned();
    std::fflush(stderr);
    return test_host::failures > 0 ? 1 : 0;
}
