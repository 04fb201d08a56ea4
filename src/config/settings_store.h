// Settings from the INI file and the built-in block, combined with a fixed precedence.
#pragma once

#include "config/built_in_settings.h"
#include "config/settings_source.h"
#include "config/settings_table.h"
#include "platform/files.h"

#include <map>
#include <optional>

namespace vesk {

// Whether a section or key name that an INI file lists could be the one asked for, however a
// profile reader compares names (letters in any case, blanks around the name, a locale's rules for
// characters beyond plain ASCII): false only where no reader takes the two for one name.
bool mayNameSame(WideView listed, WideView asked);

// Reads one INI file with the system's profile functions. Each value is read from the file when
// asked for. The file's sections, and a section's key names, are listed when first needed, so that
// a section or key the file cannot hold (most of those the launcher asks for) costs no read of the
// file: the system's reader is slow under Wine, a few tenths of a millisecond a call. Every read
// first asks for the file's stamp (last write time and size, one cheap attribute query) and lists
// again when it changed, so a section or key added by another writer, or through this reader, is
// seen by the next read as the system's reader would see it.
class IniFileSettings : public SettingsSource {
  public:
    explicit IniFileSettings(WideString path) : path_(std::move(path)) {}
    WideString getValue(const WideString& section, const WideString& key) const override;
    // Writes one value, creating the file or section as needed; false when it could not be written.
    bool write(const WideString& section, const WideString& key, const WideString& value);
    const WideString& path() const { return path_; }

  private:
    bool mayHoldSection(const WideString& section) const;
    void forgetListsIfChanged() const;

    WideString path_;
    mutable platform::FileStamp listedStamp_;           // the file's stamp before its lists were taken
    mutable std::optional<StringList> sectionNames_;    // listed when first asked
    mutable std::map<WideString, StringList> keyNames_; // by section, listed when first asked
};

// Where a combined value came from.
enum class SettingOrigin { none, builtIn, iniFile, appendSection, builtInAndAppendSection };

struct SettingValue {
    WideString value;
    SettingOrigin origin = SettingOrigin::none;
};

// How the decision trace names an origin.
const char16_t* settingOriginText(SettingOrigin origin);

// Traces one setting as "setting [Section] Key = value (origin)". Reading a setting through
// readSetting traces it already; this is for a value read from elsewhere (a per-user copy).
void traceSetting(const WideString& section, const WideString& key, const WideString& value, WideView origin);

// The INI file's own section overrides the built-in value; its section named with a trailing "+"
// extends the built-in value instead, separated by one space.
class SettingsStore : public SettingsSource {
  public:
    SettingsStore(IniFileSettings ini, const WideString& builtInText) : ini_(std::move(ini)), builtIn_(builtInText) {}
    SettingsStore(WideString iniPath, const WideString& builtInText)
        : SettingsStore(IniFileSettings(std::move(iniPath)), builtInText) {}
    // The value, traced with its origin.
    WideString getValue(const WideString& section, const WideString& key) const override;
    SettingValue lookup(const WideString& section, const WideString& key) const;
    // The INI file alone, for the settings the built-in block has no say in, and for writing.
    const IniFileSettings& iniFile() const { return ini_; }
    IniFileSettings& iniFile() { return ini_; }

  private:
    IniFileSettings ini_;
    BuiltInSettings builtIn_;
};

// A setting's text as the launch reads it, traced with its origin: an INI-only setting from the
// INI file alone, any other combined. The first form serves the INI-only settings read before
// the built-in block is unlocked.
WideString readSettingText(const IniFileSettings& ini, const SettingDefinition& setting);
WideString readSettingText(const SettingsStore& store, const SettingDefinition& setting);

// The one way the launch reads a setting: at the point its step needs it (so a value changed
// on disk meanwhile is seen), traced, and parsed by its declaration's parser.
template <typename T> T readSetting(const SettingsStore& store, const Setting<T>& setting) {
    return setting.parse(readSettingText(store, setting.row));
}
template <typename T> T readSetting(const IniFileSettings& ini, const Setting<T>& setting) {
    return setting.parse(readSettingText(ini, setting.row));
}

} // namespace vesk
