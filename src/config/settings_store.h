// Settings from the INI file and the built-in block, combined with a fixed precedence.
#pragma once

#include "config/built_in_settings.h"
#include "config/settings_source.h"

#include <map>

namespace vesk {

// Whether a key name that an INI section lists could be the key asked for, however a profile
// reader compares names (letters in any case, blanks around the name, a locale's rules for
// characters beyond plain ASCII): false only where no reader takes the two for one name.
bool mayNameKey(WideView listed, WideView key);

// Reads one INI file with the system's profile functions. Each value is read from the file when
// asked for; the first value asked of a section lists the section's key names once, so that a key
// the section cannot hold (most of those the launcher asks for) costs no read of the file. The
// system's own reader is slow under Wine: about a millisecond a call. A key added to a section after
// it was listed is seen by the next reader: each launch step makes its own after any write.
class IniFileSettings : public SettingsSource {
  public:
    explicit IniFileSettings(WideString path) : path_(std::move(path)) {}
    WideString getValue(const WideString& section, const WideString& key) const override;
    const WideString& path() const { return path_; }

  private:
    WideString path_;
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

// Traces one setting as "setting [Section] Key = value (origin)".
void traceSetting(const WideString& section, const WideString& key, const WideString& value, WideView origin);

// The INI file's own section overrides the built-in value; its section named with a trailing "+"
// extends the built-in value instead, separated by one space.
class SettingsStore : public SettingsSource {
  public:
    SettingsStore(WideString iniPath, const WideString& builtInText)
        : ini_(std::move(iniPath)), builtIn_(builtInText) {}
    // The value, traced with its origin.
    WideString getValue(const WideString& section, const WideString& key) const override;
    SettingValue lookup(const WideString& section, const WideString& key) const;

  private:
    IniFileSettings ini_;
    BuiltInSettings builtIn_;
};

// Writes one value into an INI file; the result is ignored by design.
void writeSetting(const WideString& iniPath, const WideString& section, const WideString& key, const WideString& value);

} // namespace vesk
