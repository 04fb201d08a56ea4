// Read-only access to registry keys of the machine and of the user.
#pragma once

#include "core/text.h"
#include "platform/owned.h"

#include <cstdint>
#include <memory>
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

// A value's registry type (REG_SZ is 1) and its data as stored.
struct RegistryValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

// A key read from elsewhere than this machine's registry: the tool's registry exports. The
// launcher itself never makes one, so it carries no reader of exports.
class KeySource {
  public:
    virtual ~KeySource() = default;
    virtual StringList subkeyNames() const = 0;
    virtual std::optional<RegistryValue> value(const WideString& name) const = 0;
};

// One open key, closed by its destructor, or a key of another source. The host has no registry
// of its own: no key of the system ever opens there.
class RegistryKey {
  public:
    RegistryKey() = default;
    explicit RegistryKey(std::unique_ptr<KeySource> source) : source_(std::move(source)) {}

    // Opens (never creates) <root>\<path> for reading in the given view.
    static RegistryKey open(RegistryRoot root, const WideString& path, RegistryView view);

    explicit operator bool() const { return key_ != nullptr || source_ != nullptr; }

    // Names of the direct subkeys, in the order the registry enumerates them.
    StringList subkeyNames() const;

    // The raw data of a value of any type; nothing when it is missing or empty.
    std::optional<std::vector<std::uint8_t>> valueData(const WideString& name) const;

    // The text of a string value (REG_SZ or REG_EXPAND_SZ) whose data, its terminator included,
    // fits in `capacity` characters, up to that terminator; nothing for a missing value, another
    // type, a longer value or one that holds no terminator.
    std::optional<WideString> shortText(const WideString& name, std::size_t capacity) const;

  private:
    StringList systemSubkeyNames() const;
    std::optional<std::vector<std::uint8_t>> systemValueData(const WideString& name) const;
    // The type and data of a value of at most `limit` bytes; false for a missing or longer one.
    bool systemShortValue(const WideString& name, std::size_t limit, std::uint32_t& type,
                          std::vector<std::uint8_t>& data) const;

    Owned<void*, closeRegistryKey> key_;
    std::unique_ptr<KeySource> source_;
};

// A registry other than this machine's, as a launcher on another machine would read it.
class RegistryProvider {
  public:
    virtual ~RegistryProvider() = default;
    virtual RegistryKey open(RegistryRoot root, const WideString& path, RegistryView view) const = 0;
};

} // namespace vesk::platform
