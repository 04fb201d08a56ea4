// The Linux launcher has no resources, so no built-in settings block ever reaches the cipher (see
// platform/posix/rcdata.cpp): it is linked without one, and so needs no library beyond the C and
// C++ runtimes. The packaging tool and the tests link the real cipher (platform/posix/cipher.cpp).
#include "platform/cipher.h"

namespace vesk::platform {

bool decipher(std::string_view, std::vector<std::uint8_t>&) { return false; }

bool encipher(std::string_view, std::vector<std::uint8_t>&) { return false; }

} // namespace vesk::platform
