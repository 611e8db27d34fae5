#pragma once
// The version the script language reports as the host's (IFUVAVER and the
// block language): Linux executables carry no version resource, so it is
// the library's own version, set in the build.
#include <string>

namespace tarnwick {

// "FileVersion" and "ProductVersion" give the four-part version
// ("1.0.0.0"), "ProductName" the library's name; other names are empty.
std::string GetHostVersionValue(const std::string& name);
// The short form: 1.0.0.0 -> 1.00.00, 2.5.3.12 -> 2.05.03.12.
std::string GetHostFileVersion();
std::string NormaliseFileVersion(const std::string& fileVersion);

// The traditional DES crypt(3): the salt followed by 11 characters; empty
// when the salt is not two characters long.
std::string UnixCrypt(const std::string& password, const std::string& salt);
// The 11-character password hash of protected script files.
std::string ScriptPasswordHash(const std::string& password);

}  // namespace tarnwick
