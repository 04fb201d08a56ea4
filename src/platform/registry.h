// Read-only access to keys under HKEY_LOCAL_MACHINE.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::platform {

// The default view of this process, or the 64-bit view (from a 32-bit process on 64-bit Windows).
enum class RegistryView { standard, wide64 };

// One open key, closed by its destructor. The host has no registry: no key ever opens there.
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(RegistryKey&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey();

    // Opens (never creates) HKEY_LOCAL_MACHINE\<path> for reading in the given view.
    static RegistryKey openLocalMachine(const WideString& path, RegistryView view);

    explicit operator bool() const { return handle_ != nullptr; }

    // Names of the direct subkeys, in the order the registry enumerates them.
    StringList subkeyNames() const;

    // The raw data of a value of any type; nothing when it is missing or empty.
    std::optional<std::vector<std::uint8_t>> valueData(const WideString& name) const;

private:
    explicit RegistryKey(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

} // namespace vesk::platform
