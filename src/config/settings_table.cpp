#include "config/settings_table.h"

#include "platform/locale.h"

#include <algorithm>

namespace vesk {

namespace {

// The choices as the readers compare them (config/settings_model.cpp, config/runtime_settings.cpp,
// splash/splash_screen.cpp).
constexpr const char16_t* jvmTypeChoices[] = {u"server", u"favor_server"};
constexpr const char16_t* jvmSourceChoices[] = {u"favor_JRE", u"favor_JDK", u"only_JRE", u"only_JDK"};
constexpr const char16_t* vmProviderChoices[] = {u"jrockit",       u"ibm",       u"favor_sun",
                                                 u"favor_jrockit", u"favor_ibm", u"any"};
constexpr const char16_t* applicationTypeChoices[] = {u"service"};
constexpr const char16_t* singleInstanceChoices[] = {u"yes"};
constexpr const char16_t* shadowChoices[] = {u"true"};

using S = SettingSource;
using K = ValueKind;

constexpr SettingDefinition table[] = {
    {section::productInformation, key::productName, S::iniOnly, K::text, {}},
    {section::productInformation, key::productCode, S::iniOnly, K::text, {}},
    {section::productInformation, key::upgradeCode, S::iniOnly, K::text, {}},

    {section::javaRuntimeEnvironment, key::minimumVersion, S::store, K::versionBound, {}},
    {section::javaRuntimeEnvironment, key::maximumVersion, S::store, K::versionBound, {}},
    {section::javaRuntimeEnvironment, key::preferredVersions, S::store, K::versionList, {}},
    {section::javaRuntimeEnvironment, key::jrePath, S::store, K::path, {}},
    {section::javaRuntimeEnvironment, key::jvmType, S::store, K::exactChoice, jvmTypeChoices},
    {section::javaRuntimeEnvironment, key::jvmSource, S::store, K::exactChoice, jvmSourceChoices},
    {section::javaRuntimeEnvironment, key::vmProvider, S::store, K::anyCaseChoice, vmProviderChoices},
    {section::javaRuntimeEnvironment, key::modernRuntimeSearch, S::store, K::flag, {}},
    {section::javaRuntimeEnvironment, key::useJavaHome, S::store, K::flag, {}},
    {section::javaRuntimeEnvironment, key::mainClass, S::store, K::text, {}},
    {section::javaRuntimeEnvironment, key::systemPath, S::store, K::pathList, {}},
    {section::javaRuntimeEnvironment, key::libraryPath, S::store, K::pathList, {}},
    {section::javaRuntimeEnvironment, key::virtualMachineParameters, S::store, K::vmOptions, {}},
    {section::javaRuntimeEnvironment, key::downloadPage, S::store, K::text, {}},
    {section::javaRuntimeEnvironment, key::classDataSharing, S::store, K::flag, {}},

    {section::application, key::applicationType, S::store, K::exactChoice, applicationTypeChoices},
    {section::application, key::singleInstance, S::store, K::exactChoice, singleInstanceChoices},
    {section::application, key::failureCheck, S::store, K::flag, {}},
    {section::application, key::overrideWorkingDir, S::store, K::flag, {}},
    {section::application, key::pairProduct, S::store, K::path, {}},
    {section::application, key::pairReturnCode, S::store, K::flag, {}},
    {section::application, key::embeddedJar, S::store, K::flag, {}},
    {section::application, key::outputFile, S::store, K::path, {}},
    {section::application, key::errorFile, S::store, K::path, {}},
    {section::application, key::cmd, S::store, K::arguments, {}},

    {section::classPath, key::classPath, S::store, K::classPath, {}},

    {section::display, key::splashScreen, S::iniOnly, K::path, {}},
    {section::display, key::splashScreenShadow, S::iniOnly, K::exactChoice, shadowChoices},
    {section::display, key::preferNativeSplashScreen, S::iniOnly, K::flag, {}},
};

const SettingDefinition* findIn(WideView section, WideView key, bool (*same)(WideView, WideView)) {
    for (const SettingDefinition& setting : table)
        if (same(setting.section, section) && same(setting.key, key))
            return &setting;
    return nullptr;
}

bool exactly(WideView a, WideView b) { return a == b; }

} // namespace

std::span<const SettingDefinition> settingsTable() { return table; }

const SettingDefinition* findSetting(WideView section, WideView key) { return findIn(section, key, exactly); }

const SettingDefinition* findSettingNoCase(WideView section, WideView key) {
    return findIn(section, key, equalsAsciiNoCase);
}

bool isKnownSection(WideView section) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](const SettingDefinition& setting) { return setting.section == section; });
}

bool isKnownSectionNoCase(WideView section) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](const SettingDefinition& setting) { return equalsAsciiNoCase(setting.section, section); });
}

SettingSource sourceOfSection(WideView section) {
    for (const SettingDefinition& setting : table)
        if (equalsAsciiNoCase(setting.section, section))
            return setting.source;
    return SettingSource::store;
}

bool isAcceptedChoice(const SettingDefinition& setting, const WideString& value) {
    return std::any_of(setting.choices.begin(), setting.choices.end(), [&](const char16_t* choice) {
        return setting.kind == ValueKind::anyCaseChoice ? platform::compareNoCase(value, choice) == 0 : value == choice;
    });
}

} // namespace vesk
