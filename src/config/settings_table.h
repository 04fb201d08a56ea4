// Every setting the launcher knows, once: its section and key, where the launcher takes it from,
// and how it reads the value. The launcher's reading, the decision trace and vesk-pack's warnings
// and checks all name settings through this table.
#pragma once

#include "config/settings_model.h"
#include "core/text.h"

#include <span>

namespace vesk {

// Where the launcher reads a setting from.
enum class SettingSource {
    store,   // the built-in block, overridden by the INI file, extended by its "+" section
    iniOnly, // the INI file only: never the built-in block, never a "+" section
};

// How the launcher reads a value.
enum class ValueKind {
    text,          // any text
    flag,          // "Yes" in any case (isYes) is on; anything else is off
    exactChoice,   // one of the choices, case-sensitive; any other text means what empty means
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

// Every setting, grouped by section in the order the README lists them.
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

// True when the value is one of the setting's choices, compared as the launcher compares them.
bool isAcceptedChoice(const SettingDefinition& setting, const WideString& value);

} // namespace vesk
