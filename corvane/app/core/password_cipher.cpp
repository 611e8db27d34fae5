/*
 * Turns passwords into printable text and back, and supplies the pass phrase this depends on.
 * loadOrCreatePassPhrase reads the phrase or makes a new one, and the constructor takes it over
 * for the life of the object. encrypt sends the password through run and then Base64; decrypt
 * takes the same two steps in reverse. run derives key and initial vector from the phrase on each
 * call, so nothing besides the phrase has to be kept for decrypting, and a lost key file makes the
 * stored passwords unreadable.
 */
#include "corvane/app/core/password_cipher.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/system_error_text.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

namespace corvane {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Key material that is wiped when it goes out of scope.
template <std::size_t N>
struct Secret {
    std::array<unsigned char, N> bytes{};
    // OPENSSL_cleanse and not memset: a compiler may drop a plain fill of memory that is about to
    // go away.
    ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Far above the 256 characters the program writes; a longer file is no key of ours.
constexpr off_t kMaxKeyFileSize = 64 * 1024;

// Opens an existing key file for reading: -1 with errno when there is none. Anything but a
// regular file of a bounded size is refused: a FIFO would block the start waiting for a writer,
// a device such as /dev/zero would be read without end. O_NONBLOCK keeps the open itself from
// waiting; a regular file reads the same with it.
int openKeyFile(const std::string& path) {
    // O_NOCTTY keeps a terminal at this path from becoming the controlling one; O_CLOEXEC keeps
    // the descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Nothing may run between the failed open and this return: loadOrCreatePassPhrase tests errno
    // for ENOENT.
    if (fd < 0) return fd;
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file checked is the file that will
    // be read.
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close can change errno.
        const int error = errno;
        ::close(fd);
        throw Error("Не удалось прочитать файл ключа " + path + ": " + systemErrorText(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A directory can be opened for reading, so it gets this far and is given the system's own
        // wording.
        throw Error("Не удалось прочитать файл ключа " + path + ": " +
                    (S_ISDIR(st.st_mode) ? systemErrorText(EISDIR) : std::string("это не обычный файл")));
    }
    if (st.st_size > kMaxKeyFileSize) {
        ::close(fd);
        throw Error("Не удалось прочитать файл ключа " + path + ": файл слишком большой");
    }
    return fd;
}

// The pass phrase of an existing key file (at most kMaxKeyFileSize bytes are read, should it grow).
std::string readPassPhrase(int fd, const std::string& path) {
    std::string phrase;
    char buf[512];
    ssize_t n = 0;
    // The phrase may pass the limit by up to one buffer; that excess is how the size test below
    // notices a file that grew after fstat.
    while (phrase.size() <= static_cast<std::size_t>(kMaxKeyFileSize) && (n = ::read(fd, buf, sizeof buf)) > 0)
        phrase.append(buf, static_cast<std::size_t>(n));
    const int error = errno;
    ::close(fd);
    if (n < 0) throw Error("Не удалось прочитать файл ключа " + path + ": " + systemErrorText(error));
    if (phrase.size() > static_cast<std::size_t>(kMaxKeyFileSize))
        throw Error("Не удалось прочитать файл ключа " + path + ": файл слишком большой");
    while (!phrase.empty() && (phrase.back() == '\n' || phrase.back() == '\r')) phrase.pop_back();
    // An empty phrase would be a key anyone knows.
    if (phrase.empty()) throw Error("Файл ключа " + path + " пуст");
    // Just the line ends at the end are gone: "abc" and "abc" with a newline give the same key,
    // while a trailing blank still counts.
    return phrase;
}

}  // namespace

PasswordCipher::PasswordCipher(std::string passPhrase) : passPhrase_(std::move(passPhrase)) {}

PasswordCipher::~PasswordCipher() { OPENSSL_cleanse(passPhrase_.data(), passPhrase_.size()); }

// Serves both directions. An empty input returns at once, so an empty password is stored as empty
// text.
std::string PasswordCipher::run(std::string_view input, bool encrypt) const {
    if (input.empty()) return {};
    Secret<24> key;
    // SHA-1 writes 20 of the 24 bytes; the last four keep the zeros the array starts with.
    // Changing how the key is filled would make passwords already stored unreadable.
    SHA1(reinterpret_cast<const unsigned char*>(passPhrase_.data()), passPhrase_.size(), key.bytes.data());
    Secret<16> iv;
    {
        CipherContext ecb(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
        const unsigned char zero[16] = {};
        int len = 0;
        // One full block in gives one full block out of EncryptUpdate, so no final call is needed
        // to fill the vector.
        if (!ecb || EVP_EncryptInit_ex(ecb.get(), EVP_aes_192_ecb(), nullptr, key.bytes.data(), nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(ecb.get(), 0) != 1 ||
            EVP_EncryptUpdate(ecb.get(), iv.bytes.data(), &len, zero, 16) != 1)
            throw Error("Ошибка шифрования пароля");
    }
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_192_cfb8(), nullptr, key.bytes.data(), iv.bytes.data(),
                                  encrypt ? 1 : 0) != 1)
        throw Error("Ошибка шифрования пароля");
    // One spare block of room; CFB-8 gives as many bytes as it takes, and the resize below cuts
    // the rest.
    std::string out(input.size() + 16, '\0');
    int len = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                         reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail) != 1)
        throw Error("Ошибка шифрования пароля");
    out.resize(static_cast<std::size_t>(len + tail));
    return out;
}

// The cipher's bytes can have any value, line ends and zeros included, so they are made printable
// for the settings file.
std::string PasswordCipher::encrypt(std::string_view password) const { return base64Encode(run(password, true)); }

std::string PasswordCipher::decrypt(std::string_view stored) const { return run(base64Decode(stored), false); }

std::string PasswordCipher::loadOrCreatePassPhrase(const std::string& path) {
    int fd = openKeyFile(path);
    if (fd >= 0) return readPassPhrase(fd, path);
    // Only a missing file leads to a new key. One that exists but cannot be opened raises, since a
    // fresh phrase would not decrypt the passwords already stored.
    if (errno != ENOENT) throw Error("Не удалось прочитать файл ключа " + path + ": " + systemErrorText(errno));
    std::string phrase;
    // Bytes from 190 up are dropped, so each of the 95 characters comes from exactly two byte
    // values: 0 and 95 give a space, 94 and 189 give "~". No line end can occur, so readPassPhrase
    // later returns the phrase unchanged.
    while (phrase.size() < 256) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1) throw Error("Нет случайных чисел для файла ключа");
        for (unsigned char b : bytes)
            if (b < 190 && phrase.size() < 256) phrase.push_back(static_cast<char>(' ' + b % 95));  // unbiased: 190 = 2*95
    }
    // O_EXCL lets one of two copies starting together create the file; the other fails with EEXIST
    // and reads the winner's phrase instead of replacing it.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            // Another copy made it first; a dangling link in its place is no key either.
            fd = openKeyFile(path);
            if (fd >= 0) return readPassPhrase(fd, path);
        }
        throw Error("Не удалось создать файл ключа " + path + ": " + systemErrorText(errno));
    }
    ::fchmod(fd, 0600);
    const bool ok = ::write(fd, phrase.data(), phrase.size()) == static_cast<ssize_t>(phrase.size());
    ::close(fd);
    // A short write counts as failure too. The file is removed, or the next start would take the
    // partial phrase for the key.
    if (!ok) {
        ::unlink(path.c_str());
        throw Error("Не удалось записать файл ключа " + path);
    }
    return phrase;
}

std::string base64Encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // Four characters for each started group of three bytes, plus one for the zero EVP_EncodeBlock
    // appends. Five bytes need 9; the call returns 8 and the resize drops the zero.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                v[k] = 0;
                ++pad;
            } else {
                v[k] = value(c);
                // A foreign character counts as zero bits and still takes its place in the group.
                if (v[k] < 0) v[k] = 0;
            }
        }
        const unsigned triple = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                                (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out.push_back(static_cast<char>((triple >> 16) & 0xFF));
        // Each "=" takes one byte away: "TWE=" makes the triple 0x4D6100 with pad 1, so "Ma" comes
        // out and the last byte is left off.
        if (pad < 2) out.push_back(static_cast<char>((triple >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(triple & 0xFF));
    }
    return out;
}

}  // namespace corvane
