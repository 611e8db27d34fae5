#pragma once
// The cipher of the passwords kept in the settings file: AES (Rijndael) in
// CFB-8 mode under the SHA-1 digest of a pass phrase followed by four zero
// bytes (a 192-bit key), with the encryption of a zero block as the initial
// vector, and Base64 text. The pass phrase is read from a key file beside the
// settings file, made on the first run.
#include <string>
#include <string_view>

namespace corvane {

class PasswordCipher {
public:
    explicit PasswordCipher(std::string passPhrase);
    ~PasswordCipher();
    PasswordCipher(const PasswordCipher&) = delete;
    PasswordCipher& operator=(const PasswordCipher&) = delete;

    std::string encrypt(std::string_view password) const;
    // Text that is no valid Base64 decrypts to some text without an error.
    std::string decrypt(std::string_view stored) const;
    std::string crypt(std::string_view text, bool encrypt) const { return encrypt ? this->encrypt(text) : decrypt(text); }

    // The pass phrase of the key file at path; when the file does not exist it
    // is made (mode 0600) with 256 random printable ASCII characters.
    // Raises corvane::Error when it can be neither read nor made, or is empty.
    static std::string loadOrCreatePassPhrase(const std::string& path);

private:
    std::string run(std::string_view input, bool encrypt) const;
    std::string passPhrase_;
};

std::string base64Encode(std::string_view bytes);
// Groups of four characters give up to three bytes; a rest of three characters or fewer gives nothing.
std::string base64Decode(std::string_view text);

}  // namespace corvane
