/*
 * Checks the encryption of stored passwords and the key file behind it. Passwords are encrypted
 * and decrypted again, and one result is compared with what the openssl command line makes of the
 * same phrase. The key file tests let the loader create a file, read it again, and refuse paths
 * that are no ordinary key file. The tests share no state: each builds its own cipher or temporary
 * folder.
 */
#include "corvane/app/core/password_cipher.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

using namespace corvane;
using corvane::testing::TempFolder;

namespace {

// Returns what the shell command prints, without its final line ends. A command that cannot be
// started gives an empty string, so callers check the length or emptiness before using the result.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

TEST(PasswordCipher, RoundTripsEveryLengthAndIsStable) {
    const PasswordCipher cipher("a pass phrase of the test");
    std::string password;
    // The password grows by one character per round, so lengths 0 to 100 are covered, on and off
    // the cipher's 16-byte block boundaries.
    for (int n = 0; n <= 100; ++n) {
        const std::string stored = cipher.encrypt(password);
        EXPECT_EQ(cipher.decrypt(stored), password);
        // The same password must give the same text each time, as nothing random goes into it.
        EXPECT_EQ(cipher.encrypt(password), stored);
        if (n > 0) {
            EXPECT_NE(stored, password);
        }
        password += static_cast<char>(n % 2 ? 'a' + n % 26 : '0' + n % 10);
    }
    EXPECT_EQ(cipher.encrypt(""), "");
    EXPECT_EQ(cipher.decrypt(""), "");
    EXPECT_EQ(cipher.decrypt(cipher.encrypt("пароль Ж")), "пароль Ж");
    const PasswordCipher other("another phrase");
    EXPECT_NE(other.decrypt(cipher.encrypt("secret")), "secret");
}

TEST(PasswordCipher, MatchesTheOpensslCommandLine) {
    // The same cipher by an independent tool: key = SHA-1(phrase) + 4 zero
    // bytes, IV = AES-192-ECB(key, zero block), then AES-192-CFB8, Base64.
    const std::string phrase = "Corvane test phrase 0123456789 !#$%";
    const std::string sha = run("printf '%s' '" + phrase + "' | openssl dgst -sha1 -r | cut -d' ' -f1");
    ASSERT_EQ(sha.size(), 40u);
    // 40 hex digits of SHA-1 and 8 zeros make 48 digits, or 24 bytes: the 192 bits this cipher
    // needs.
    const std::string key = sha + "00000000";
    const std::string iv = run("head -c 16 /dev/zero | openssl enc -aes-192-ecb -nopad -K " + key + " | od -An -tx1 | tr -d ' \\n'");
    ASSERT_EQ(iv.size(), 32u);
    // The option -A keeps the Base64 on one line, as encrypt() returns it.
    const std::string expected =
        run("printf '%s' 'MyServicePassword!' | openssl enc -aes-192-cfb8 -K " + key + " -iv " + iv + " -a -A");
    ASSERT_FALSE(expected.empty());
    const PasswordCipher cipher(phrase);
    EXPECT_EQ(cipher.encrypt("MyServicePassword!"), expected);
    EXPECT_EQ(cipher.decrypt(expected), "MyServicePassword!");
}

TEST(PasswordCipher, InvalidBase64DecryptsWithoutError) {
    const PasswordCipher cipher("x");
    EXPECT_NO_THROW(cipher.decrypt("@@@@!!"));
    // Three characters are no full Base64 group of four, so the result is empty and not a partial
    // "AB".
    EXPECT_EQ(base64Decode("QUJ"), "");
    EXPECT_EQ(base64Decode("QUJD"), "ABC");
    EXPECT_EQ(base64Decode("QUI="), "AB");
    EXPECT_EQ(base64Encode("AB"), "QUI=");
}

TEST(PasswordCipher, KeyFileIsMadeOnceWith256PrintableCharactersAndMode0600) {
    TempFolder dir;
    const std::string path = dir.file("Corvane.key");
    const std::string phrase = PasswordCipher::loadOrCreatePassPhrase(path);
    ASSERT_EQ(phrase.size(), 256u);
    for (char c : phrase) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second call must read the existing file; a new phrase would make passwords stored earlier
    // unreadable.
    EXPECT_EQ(PasswordCipher::loadOrCreatePassPhrase(path), phrase);
    TempFolder other;
    EXPECT_NE(PasswordCipher::loadOrCreatePassPhrase(other.file("Corvane.key")), phrase);
}

// Anything but a regular key file of a sane size is refused at once with the reason: a FIFO
// (whose open would wait for a writer), a link to /dev/zero (endless), a folder, a huge file.
TEST(PasswordCipher, AKeyFileThatIsNoRegularFileOfSaneSizeIsRefusedWithoutWaiting) {
    namespace fs = std::filesystem;
    TempFolder dir;
    const std::string fifo = dir.file("fifo.key"), zero = dir.file("zero.key"), folder = dir.file("folder.key"),
                      huge = dir.file("huge.key");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", zero);
    fs::create_directory(folder);
    // One MiB, against the 256 characters of a real key. The temporary stream closes at the end of
    // the statement, so the file is complete before it is loaded.
    std::ofstream(huge) << std::string(1 << 20, 'k');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {fifo, "это не обычный файл"},
        {zero, "это не обычный файл"},
        {folder, "это каталог"},
        {huge, "файл слишком большой"},
    };
    for (const auto& [path, reason] : cases) {
        // Loads on another thread so that a call that hangs can be noticed. The exception text is
        // returned as the value, and "no failure" can match none of the expected reasons.
        auto load = std::async(std::launch::async, [path = path] {
            try {
                PasswordCipher::loadOrCreatePassPhrase(path);
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
            return std::string("no failure");
        });
        if (load.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Let a blocked open go, so that the test ends and says why.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // Opening the write end releases a reader waiting on the FIFO. Without a reader the
            // non-blocking open fails at once, and there is nothing to close.
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << path << ": the key is still being read";
        }
        EXPECT_EQ(load.get(), "Не удалось прочитать файл ключа " + path + ": " + reason);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));  // nothing replaced the user's file
}
