#include "config/settings_store.h"

#include "platform/profile.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

namespace vesk {

namespace {

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Characters every reader compares as themselves or, for letters, without regard to case. Any
// other (punctuation a linguistic comparison may weigh lightly, control and non-ASCII characters
// a locale may fold or ignore) makes a listed name a possible match for any key.
bool isPlain(char16_t c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u' ' || c == u'_'; }

// Names as every profile reader compares them: without the blanks around them.
WideView trimmedName(WideView name) { return trimmedOf(name, isProfileBlank); }

} // namespace

bool mayNameSame(WideView listed, WideView asked) {
    listed = trimmedName(listed);
    asked = trimmedName(asked);
    for (const char16_t c : listed)
        if (!isPlain(c))
            return true;
    return equalsAsciiNoCase(listed, asked);
}

void IniFileSettings::forgetListsIfChanged() const {
    const platform::FileStamp stamp = platform::fileStamp(path_);
    if (stamp == listedStamp_)
        return;
    // Taken before the lists, so that a change made while they are listed is caught next time.
    listedStamp_ = stamp;
    sectionNames_.reset();
    keyNames_.clear();
}

bool IniFileSettings::mayHoldSection(const WideString& section) const {
    if (!sectionNames_)
        sectionNames_ = platform::readProfileSectionNames(path_);
    for (const WideString& name : *sectionNames_)
        if (mayNameSame(name, section))
            return true;
    return false;
}

WideString IniFileSettings::getValue(const WideString& section, const WideString& key) const {
    // No list for the lines before the first header; and a section's list leaves out the lines that
    // begin with ";", which Wine's value reader still takes for keys.
    if (trimmedName(section).empty() || trimmedName(key).starts_with(u';'))
        return platform::readProfileString(path_, section, key);
    forgetListsIfChanged();
    if (!mayHoldSection(section))
        return {}; // what the system answers for a section the file does not hold
    auto listed = keyNames_.find(section);
    if (listed == keyNames_.end())
        listed = keyNames_.emplace(section, platform::readProfileKeyNames(path_, section)).first;
    for (const WideString& name : listed->second)
        if (mayNameSame(name, key))
            return platform::readProfileString(path_, section, key);
    return {}; // what the system answers for a key the section does not hold
}

bool IniFileSettings::write(const WideString& section, const WideString& key, const WideString& value) {
    const bool written = platform::writeProfileString(path_, section, key, value);
    // Listed again at the next read, even where the write left the stamp as it was.
    listedStamp_ = {};
    sectionNames_.reset();
    keyNames_.clear();
    return written;
}

void SettingsStoreDeleter::operator()(SettingsStore* settings) const noexcept { delete settings; }

const char16_t* settingOriginText(SettingOrigin origin) {
    switch (origin) {
    case SettingOrigin::none:
        return u"not set";
    case SettingOrigin::builtIn:
        return u"from the built-in block";
    case SettingOrigin::iniFile:
        return u"from the INI file";
    case SettingOrigin::appendSection:
        return u"from the INI file's append section";
    case SettingOrigin::builtInAndAppendSection:
        return u"from the built-in block, extended by the INI file's append section";
    }
    return u"";
}

void traceSetting(const WideString& section, const WideString& key, const WideString& value, WideView origin) {
    if (value.empty())
        trace::line({u"setting [", section, u"] ", key, u" (", origin, u")"});
    else
        trace::line({u"setting [", section, u"] ", key, u" = ", value, u" (", origin, u")"});
}

WideString SettingsStore::getValue(const WideString& section, const WideString& key) const {
    SettingValue found = lookup(section, key);
    if (trace::enabled())
        traceSetting(section, key, found.value, settingOriginText(found.origin));
    return std::move(found.value);
}

WideString readSettingText(const IniFileSettings& ini, const SettingDefinition& setting) {
    WideString value = ini.getValue(setting.section, setting.key);
    if (trace::enabled())
        traceSetting(setting.section, setting.key, value,
                     settingOriginText(value.empty() ? SettingOrigin::none : SettingOrigin::iniFile));
    return value;
}

WideString readSettingText(const SettingsStore& store, const SettingDefinition& setting) {
    if (setting.source == SettingSource::iniOnly)
        return readSettingText(store.iniFile(), setting);
    return store.getValue(setting.section, setting.key);
}

SettingValue SettingsStore::lookup(const WideString& section, const WideString& key) const {
    const std::optional<WideString> builtIn = builtIn_.lookup(section, key);
    SettingValue result{builtIn.value_or(WideString{}),
                        builtIn && !builtIn->empty() ? SettingOrigin::builtIn : SettingOrigin::none};
    WideString own = ini_.getValue(section, key);
    if (!own.empty())
        return {std::move(own), SettingOrigin::iniFile}; // a present but empty INI value keeps the built-in one
    WideString appended = ini_.getValue(section + u"+", key);
    if (!appended.empty()) {
        if (appended.front() != u' ')
            result.value += u' ';
        result.value += appended;
        result.origin = result.origin == SettingOrigin::builtIn ? SettingOrigin::builtInAndAppendSection
                                                                : SettingOrigin::appendSection;
    }
    return result;
}

} // namespace vesk
