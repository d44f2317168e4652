// The Windows build as the Linux tests run it: under wine, from the
// directory VNX_WIN64_BIN names, in that build's own wine prefix (or the
// one WINEPREFIX names).

#ifndef VORNIX_TESTS_SUPPORT_WINE_H_
#define VORNIX_TESTS_SUPPORT_WINE_H_

#include <string>
#include <vector>

namespace support {

// wine on PATH, or "".
std::string wine();

// The Windows build's `name`.exe, or "" when VNX_WIN64_BIN is not set.
std::string windows_program(const std::string& name);

// Why a test of the Windows build's `name` cannot run here ("" when it
// can): no build named, its program missing, or no wine.
std::string windows_build_missing(const std::string& name);

// The wine prefix the Windows build's programs run in.
std::string wine_prefix();

// What every program under wine gets in its environment: the prefix,
// and wine quiet.
std::vector<std::string> wine_env();

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_WINE_H_
