// A registry export (what "reg export" and the registry editor write): its keys, their subkeys
// and values, read into memory so that a runtime search can run against another machine's
// registry.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct ExportedValue {
    std::uint32_t type = 0;         // REG_SZ is 1, REG_EXPAND_SZ 2, REG_BINARY 3, REG_DWORD 4...
    std::vector<std::uint8_t> data; // as the registry returns it: text in UTF-16LE with its zero
};

class ExportedKey {
  public:
    const WideString& name() const { return name_; }

    // The direct subkey of that name (without regard to ASCII case); null when there is none.
    const ExportedKey* subkey(WideView name) const;

    // Names of the direct subkeys in the order the registry enumerates them: sorted without
    // regard to ASCII case.
    StringList subkeyNames() const;

    // The value of that name ("" for the key's default value); null when there is none.
    const ExportedValue* value(WideView name) const;

  private:
    friend class RegistryExport;
    ExportedKey* addSubkey(const WideString& name);

    WideString name_;
    std::map<WideString, std::unique_ptr<ExportedKey>> subkeys_; // by the name in upper case
    std::map<WideString, ExportedValue> values_;                 // by the name in upper case
};

class RegistryExport {
  public:
    // The largest export read: a whole HKEY_LOCAL_MACHINE\SOFTWARE is a few hundred megabytes
    // at most in UTF-16.
    static constexpr std::size_t maxFileSize = 512u * 1024 * 1024;

    // Adds the keys and values of one export file's bytes (UTF-16LE with its byte order mark as
    // "reg export" writes it, or UTF-8, or ANSI; "Windows Registry Editor Version 5.00" or
    // "REGEDIT4"). False with a message naming the line when the text is not such an export;
    // what was read before that line stays.
    bool add(std::string_view bytes, std::string& error);

    // The key of a full path whose first component names the hive ("HKEY_LOCAL_MACHINE\Software\X"
    // or "HKLM\Software\X"); null when the export holds no such key.
    const ExportedKey* find(WideView path) const;

    // How many key lines were read (a key named twice counts twice).
    std::size_t keyCount() const { return keyCount_; }

  private:
    ExportedKey* createKey(WideView path, std::string& error);

    ExportedKey roots_;
    std::size_t keyCount_ = 0;
};

} // namespace vesk
