// Facts about the operating system.
#pragma once

namespace vesk::platform {

// True on the Windows NT family (and on the host, which has per-user folders as NT does).
bool isNtPlatform();

} // namespace vesk::platform
