// Every setting the launcher knows, declared once: its section and key, where the launcher takes it
// from, its value kind and the parser that turns its text into the value the launch uses. The
// launch reads each setting through its declaration (config/settings_store.h, readSetting); the
// decision trace, `explain`, the block's parser and vesk-pack's warnings and checks name settings
// and read values through the same declarations and parsers.
#pragma once

#include "config/settings_model.h"
#include "core/java_version.h"
#include "core/text.h"

#include <cstdint>
#include <span>

namespace vesk {

// Where the launcher reads a setting from.
enum class SettingSource : std::uint8_t {
    store,   // the built-in block, overridden by the INI file, extended by its "+" section
    iniOnly, // the INI file only: never the built-in block, never a "+" section
};

// How the launcher reads a value. Each kind has one declaring function below, which gives its
// settings their parser and the type they read to.
enum class ValueKind : std::uint8_t {
    text,          // any text
    flag,          // "Yes" in any case (isYes) is on; anything else is off
    exactChoice,   // one of the choices, case-sensitive; what other text means, the setting's reader says
    anyCaseChoice, // one of the choices in any case; any other text means what empty means
    versionBound,  // "any" (exact) or a version
    versionList,   // version patterns separated by ";"
    path,          // a file or folder
    pathList,      // folders separated by ";"
    classPath,     // pieces separated by ";", "*" patterns expanded
    vmOptions,     // JVM options separated by blanks
    arguments,     // written like a command line
};

struct SettingDefinition {
    const char16_t* section;
    const char16_t* key;
    SettingSource source;
    ValueKind kind;
    std::span<const char16_t* const> choices; // for the two choice kinds
};

// A declared setting: its row of the table and its kind's parser, which gives the type T.
template <typename T> struct Setting {
    SettingDefinition row;
    T (*parse)(const WideString& text);
};

// --- the parsers and validators of the value kinds ---------------------------------------------

// The text as written: text, choices, paths, VM options and arguments, which their steps take
// apart themselves.
WideString textValue(const WideString& text);

// Pieces separated by ";": inner empty pieces kept, a trailing ";" adding none.
StringList listValue(const WideString& text);

// A lower bound: "any" (exact) or a version whose missing numbers are 0; other text reads as no
// bound. An upper bound: "any" or a version whose missing numbers are noUpperBound (65535), so
// that "17" admits every 17.x; other text reads as all zeros, which admits no runtime.
JavaVersion lowerVersionBound(const WideString& text);
JavaVersion upperVersionBound(const WideString& text);

// The validator of both bounds: "any" (exact) or a version.
bool isVersionBound(const WideString& text);

// True when the value is one of the setting's choices, compared as the launcher compares them.
bool isAcceptedChoice(const SettingDefinition& setting, const WideString& value);

// --- one declaring function per value kind ----------------------------------------------------

namespace declare {

using S = SettingSource;
using K = ValueKind;
using Choices = std::span<const char16_t* const>;

constexpr Setting<WideString> text(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::text, {}}, &textValue};
}
constexpr Setting<bool> flag(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::flag, {}}, &isYes};
}
constexpr Setting<WideString> exactChoice(const char16_t* section, const char16_t* key, S source, Choices choices) {
    return {{section, key, source, K::exactChoice, choices}, &textValue};
}
constexpr Setting<WideString> anyCaseChoice(const char16_t* section, const char16_t* key, S source, Choices choices) {
    return {{section, key, source, K::anyCaseChoice, choices}, &textValue};
}
constexpr Setting<JavaVersion> lowerBound(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::versionBound, {}}, &lowerVersionBound};
}
constexpr Setting<JavaVersion> upperBound(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::versionBound, {}}, &upperVersionBound};
}
constexpr Setting<StringList> versionList(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::versionList, {}}, &listValue};
}
constexpr Setting<WideString> path(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::path, {}}, &textValue};
}
constexpr Setting<WideString> pathList(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::pathList, {}}, &textValue};
}
constexpr Setting<StringList> classPath(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::classPath, {}}, &listValue};
}
constexpr Setting<WideString> vmOptions(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::vmOptions, {}}, &textValue};
}
constexpr Setting<WideString> arguments(const char16_t* section, const char16_t* key, S source) {
    return {{section, key, source, K::arguments, {}}, &textValue};
}

// The choices as the readers compare them (config/settings_model.cpp, config/runtime_settings.cpp,
// splash/splash_screen.cpp).
inline constexpr const char16_t* jvmTypeChoices[] = {u"server", u"favor_server"};
inline constexpr const char16_t* jvmSourceChoices[] = {u"favor_JRE", u"favor_JDK", u"only_JRE", u"only_JDK"};
inline constexpr const char16_t* vmProviderChoices[] = {u"jrockit",       u"ibm",       u"favor_sun",
                                                        u"favor_jrockit", u"favor_ibm", u"any"};
inline constexpr const char16_t* applicationTypeChoices[] = {u"service"};
inline constexpr const char16_t* singleInstanceChoices[] = {u"yes"};
inline constexpr const char16_t* shadowChoices[] = {u"true"};

} // namespace declare

// --- the settings, grouped by section in the order the README lists them ----------------------

namespace setting {

namespace sec = section;
using declare::S;

inline constexpr auto productName = declare::text(sec::productInformation, key::productName, S::iniOnly);
inline constexpr auto productCode = declare::text(sec::productInformation, key::productCode, S::iniOnly);
inline constexpr auto upgradeCode = declare::text(sec::productInformation, key::upgradeCode, S::iniOnly);

inline constexpr auto minimumVersion = declare::lowerBound(sec::javaRuntimeEnvironment, key::minimumVersion, S::store);
inline constexpr auto maximumVersion = declare::upperBound(sec::javaRuntimeEnvironment, key::maximumVersion, S::store);
inline constexpr auto preferredVersions =
    declare::versionList(sec::javaRuntimeEnvironment, key::preferredVersions, S::store);
inline constexpr auto jrePath = declare::path(sec::javaRuntimeEnvironment, key::jrePath, S::store);
inline constexpr auto jvmType =
    declare::exactChoice(sec::javaRuntimeEnvironment, key::jvmType, S::store, declare::jvmTypeChoices);
inline constexpr auto jvmSource =
    declare::exactChoice(sec::javaRuntimeEnvironment, key::jvmSource, S::store, declare::jvmSourceChoices);
inline constexpr auto vmProvider =
    declare::anyCaseChoice(sec::javaRuntimeEnvironment, key::vmProvider, S::store, declare::vmProviderChoices);
inline constexpr auto modernRuntimeSearch =
    declare::flag(sec::javaRuntimeEnvironment, key::modernRuntimeSearch, S::store);
inline constexpr auto useJavaHome = declare::flag(sec::javaRuntimeEnvironment, key::useJavaHome, S::store);
inline constexpr auto mainClass = declare::text(sec::javaRuntimeEnvironment, key::mainClass, S::store);
inline constexpr auto systemPath = declare::pathList(sec::javaRuntimeEnvironment, key::systemPath, S::store);
inline constexpr auto libraryPath = declare::pathList(sec::javaRuntimeEnvironment, key::libraryPath, S::store);
inline constexpr auto virtualMachineParameters =
    declare::vmOptions(sec::javaRuntimeEnvironment, key::virtualMachineParameters, S::store);
inline constexpr auto downloadPage = declare::text(sec::javaRuntimeEnvironment, key::downloadPage, S::store);
inline constexpr auto classDataSharing = declare::flag(sec::javaRuntimeEnvironment, key::classDataSharing, S::store);

inline constexpr auto applicationType =
    declare::exactChoice(sec::application, key::applicationType, S::store, declare::applicationTypeChoices);
inline constexpr auto singleInstance =
    declare::exactChoice(sec::application, key::singleInstance, S::store, declare::singleInstanceChoices);
inline constexpr auto failureCheck = declare::flag(sec::application, key::failureCheck, S::store);
inline constexpr auto overrideWorkingDir = declare::flag(sec::application, key::overrideWorkingDir, S::store);
inline constexpr auto pairProduct = declare::path(sec::application, key::pairProduct, S::store);
inline constexpr auto pairReturnCode = declare::flag(sec::application, key::pairReturnCode, S::store);
inline constexpr auto embeddedJar = declare::flag(sec::application, key::embeddedJar, S::store);
inline constexpr auto outputFile = declare::path(sec::application, key::outputFile, S::store);
inline constexpr auto errorFile = declare::path(sec::application, key::errorFile, S::store);
inline constexpr auto cmd = declare::arguments(sec::application, key::cmd, S::store);

inline constexpr auto classPath = declare::classPath(sec::classPath, key::classPath, S::store);

inline constexpr auto splashScreen = declare::path(sec::display, key::splashScreen, S::iniOnly);
inline constexpr auto splashScreenShadow =
    declare::exactChoice(sec::display, key::splashScreenShadow, S::iniOnly, declare::shadowChoices);
inline constexpr auto preferNativeSplashScreen = declare::flag(sec::display, key::preferNativeSplashScreen, S::iniOnly);

} // namespace setting

// Every setting's row, in the order of the declarations above.
std::span<const SettingDefinition> settingsTable();

// The setting of that section and key, compared exactly (as the built-in block compares names).
const SettingDefinition* findSetting(WideView section, WideView key);

// The same, compared without regard to ASCII case (as the INI file compares names).
const SettingDefinition* findSettingNoCase(WideView section, WideView key);

// True when some setting lives in that section (exact, or without regard to ASCII case).
bool isKnownSection(WideView section);
bool isKnownSectionNoCase(WideView section);

// The source every key of a known section shares.
SettingSource sourceOfSection(WideView section);

} // namespace vesk
