/*
 * Lets one process at a time hold a socket name derived from a folder. The constructor resolves
 * the folder, hashes it and binds the name; the open descriptor is the claim, held until the
 * destructor closes it. An empty failure_ without a descriptor means that the name was taken.
 */
#include "corvane/app/core/single_instance.h"

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane {

namespace {

std::string realFolder(const std::string& folder) {
    // realpath allocates the result with malloc, hence std::free. If the folder cannot be
    // resolved, its text is used as given.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : folder;
}

// A path may be longer than a socket name can be: the name holds its SHA-256.
std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

}  // namespace

std::string SingleInstance::socketName(const std::string& folder) {
    // 15 characters and 64 hex digits make 79, which with the leading zero fits the 108 bytes of
    // sun_path on Linux. The constructor copies without a length test, so a longer prefix must
    // stay within that.
    return "corvane-folder-" + sha256Hex(realFolder(folder));
}

SingleInstance::SingleInstance(const std::string& folder) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        failure_ = std::strerror(errno);
        return;
    }
    const std::string name = socketName(folder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays zero: the abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // Counts just the bytes in use: in the abstract namespace trailing zeros would be part of the
    // name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    // Binding tests and claims the name in one step, so two copies starting together cannot both
    // succeed.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int error = errno;  // taken before close() can change it
        if (error != EADDRINUSE) failure_ = std::strerror(error);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

std::string SingleInstance::refusalMessage(const std::string& folder) const {
    if (failure_.empty()) return "Программа из каталога " + folder + " уже запущена!";
    return "Не удалось проверить, запущена ли программа из каталога " + folder + ": " + failure_;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);  // closing frees the name
}

}  // namespace corvane
