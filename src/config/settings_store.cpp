#include "config/settings_store.h"

#include "platform/profile.h"

namespace vesk {

WideString IniFileSettings::getValue(const WideString& section, const WideString& key) const {
    return platform::readProfileString(path_, section, key);
}

WideString SettingsStore::getValue(const WideString& section, const WideString& key) const {
    WideString result = builtIn_.lookup(section, key).value_or(WideString{});
    WideString own = ini_.getValue(section, key);
    if (!own.empty())
        return own; // an INI value that is present but empty keeps the built-in one
    WideString appended = ini_.getValue(section + u"+", key);
    if (!appended.empty()) {
        if (appended.front() != u' ')
            result += u' ';
        result += appended;
    }
    return result;
}

void writeSetting(const WideString& iniPath, const WideString& section, const WideString& key,
                  const WideString& value) {
    platform::writeProfileString(iniPath, section, key, value);
}

} // namespace vesk
