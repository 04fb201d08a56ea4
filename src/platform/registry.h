// Read-only access to registry keys of the machine and of the user.
#pragma once

#include "core/registry_export.h"
#include "core/text.h"
#include "platform/owned.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::platform {

// The default view of this process, the 64-bit view (from a 32-bit process on 64-bit Windows), or
// the 32-bit view (what a 32-bit process sees by default, asked for from a 64-bit one).
enum class RegistryView { standard, wide64, narrow32 };

// The hive a key lies in: the machine's (HKEY_LOCAL_MACHINE) or the user's (HKEY_CURRENT_USER).
enum class RegistryRoot { localMachine, currentUser };

// Closes a key that RegistryKey opened.
void closeRegistryKey(void* key);

// One open key, closed by its destructor, or a key of a registry export. The host has no
// registry of its own: no key of the system ever opens there.
class RegistryKey {
  public:
    // Opens (never creates) <root>\<path> for reading in the given view.
    static RegistryKey open(RegistryRoot root, const WideString& path, RegistryView view);

    // Opens <root>\<path> of a registry export as a process reading the given view of 64-bit
    // Windows finds it: the 32-bit view of HKEY_LOCAL_MACHINE\Software lies under
    // Software\WOW6432Node, the user's Software is one for both views, and the default view is
    // that of a 64-bit process. The export must outlive the key.
    static RegistryKey open(const RegistryExport& source, RegistryRoot root, const WideString& path, RegistryView view);

    explicit operator bool() const { return key_ != nullptr || exported_.has_value(); }

    // Names of the direct subkeys, in the order the registry enumerates them.
    StringList subkeyNames() const;

    // The raw data of a value of any type; nothing when it is missing or empty.
    std::optional<std::vector<std::uint8_t>> valueData(const WideString& name) const;

  private:
    StringList systemSubkeyNames() const;
    std::optional<std::vector<std::uint8_t>> systemValueData(const WideString& name) const;

    Owned<void*, closeRegistryKey> key_;
    std::optional<ExportedKey> exported_;
};

} // namespace vesk::platform
