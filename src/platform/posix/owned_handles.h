// The owners of the POSIX descriptors and streams that the platform layer opens and closes itself.
#pragma once

#include "platform/owned.h"

#include <dirent.h>
#include <unistd.h>

namespace vesk::platform {

using OwnedDescriptor = Owned<NumericHandle<int, -1>, ::close>;
using OwnedDirectory = Owned<DIR*, closedir>;

} // namespace vesk::platform
