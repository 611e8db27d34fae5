#pragma once
// An open directory stream, closed when it goes out of scope.
#include <dirent.h>

#include <memory>

namespace corvane {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace corvane
