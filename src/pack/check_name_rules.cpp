// Names in the INI file: sections and keys the launcher never reads, and those it reads only once.
#include "config/settings_table.h"
#include "pack/check_session.h"
#include "pack/name_suggestion.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace vesk::pack {

namespace {

// Each section name appears once, in the order the settings table first lists it. The result is
// the candidate list for section suggestions.
std::vector<WideString> knownSectionNames() {
    std::vector<WideString> names;
    for (const SettingDefinition& setting : settingsTable())
        if (std::find(names.begin(), names.end(), setting.section) == names.end())
            names.emplace_back(setting.section);
    return names;
}

// Sections are matched ignoring ASCII case, so [display] yields the same keys as [Display].
std::vector<WideString> keyNamesOf(WideView section) {
    std::vector<WideString> names;
    for (const SettingDefinition& setting : settingsTable())
        if (equalsAsciiNoCase(setting.section, section))
            names.emplace_back(setting.key);
    return names;
}

void unknownIniSection(CheckSession& session, const IniSectionLines& section, bool append, const WideString& base,
                       const std::vector<WideString>& sections) {
    const std::string& iniName = session.input().iniName;
    // Reached for an append section only when its known base is read from the INI file alone. Any
    // other name reaching this function is unknown.
    if (append && isKnownSectionNoCase(base)) {
        session.add(Severity::error, iniName, section.line, section.name, {},
                    "[" + toUtf8(base) + "] is read from the INI file only, so it has no append section",
                    "write its keys in [" + toUtf8(base) + "]");
        return;
    }
    // The suggestion is made for the base name and gets the "+" back. A misspelt append section is
    // therefore offered the right append section.
    const std::optional<WideString> suggestion = closestName(base, sections);
    session.add(Severity::error, iniName, section.line, section.name, {}, "the launcher reads no such section",
                suggestion ? "did you mean [" + toUtf8(*suggestion) + (append ? "+" : "") + "]?"
                           : "remove it, or name one of the launcher's sections");
}

void unknownKey(CheckSession& session, const std::string& file, std::size_t line, const WideString& sectionName,
                const WideString& base, const WideString& name) {
    const std::vector<WideString> keys = keyNamesOf(base);
    const std::optional<WideString> suggestion = closestName(name, keys);
    const SettingDefinition* elsewhere = nullptr;
    // The loop keeps the last match, so a key defined in several other sections is sent to the one
    // the table lists last.
    for (const SettingDefinition& setting : settingsTable())
        if (equalsAsciiNoCase(setting.key, name) && !equalsAsciiNoCase(setting.section, base))
            elsewhere = &setting;
    std::string fix = "remove it, or name one of the keys of [" + toUtf8(base) + "]";
    // A key that exists in another section wins over a spelling suggestion.
    if (elsewhere)
        fix = "it belongs in [" + toUtf8(elsewhere->section) + "]";
    else if (suggestion)
        fix = "did you mean " + quoted(*suggestion) + "?";
    session.add(Severity::error, file, line, sectionName, name, "the launcher reads no such key in this section", fix);
}

void checkIniKeys(CheckSession& session, const IniSectionLines& section, const WideString& base) {
    const std::string& iniName = session.input().iniName;
    // Names are stored lower-cased, so "Main Class" and "main class" count as the same key.
    std::unordered_set<WideString> seen; // in lower case
    for (const IniKeyLine& keyLine : section.keys) {
        const SettingDefinition* setting = findSettingNoCase(base, keyLine.name);
        // An unknown key goes to unknownKey and is never added to seen, so a repeated unknown key
        // is reported as unknown each time.
        if (!setting) {
            unknownKey(session, iniName, keyLine.line, section.name, base, keyLine.name);
            continue;
        }
        // The duplicate test comes first, so a repeated line without "=" gets only the duplicate
        // warning.
        if (!seen.insert(asciiLowerCase(keyLine.name)).second)
            session.add(Severity::warning, iniName, keyLine.line, section.name, keyLine.name,
                        "the key appears again in its section: the launcher reads only the first",
                        "remove one of the two");
        else if (!keyLine.hasEquals)
            session.add(Severity::warning, iniName, keyLine.line, section.name, keyLine.name,
                        "the line has no \"=\": the launcher reads no value", "write it as Key=Value");
    }
}

} // namespace

void checkIniNames(CheckSession& session) {
    const std::string& iniName = session.input().iniName;
    std::unordered_set<WideString> seen; // in lower case
    const std::vector<WideString> sections = knownSectionNames();
    for (const IniSectionLines& section : session.iniSections()) {
        if (section.line == 0) {
            for (const IniKeyLine& keyLine : section.keys)
                session.add(Severity::warning, iniName, keyLine.line, {}, keyLine.name,
                            "it comes before the first section: the launcher never reads it",
                            "put it under the [Section] it belongs to");
            continue;
        }
        // Sections are compared in lower case. A later occurrence is reported once, and its keys
        // are left unchecked.
        if (!seen.insert(asciiLowerCase(section.name)).second) {
            session.add(Severity::warning, iniName, section.line, section.name, {},
                        "the section appears again: the launcher reads only its first occurrence",
                        "merge its keys into the first [" + toUtf8(section.name) + "]");
            continue;
        }
        // A trailing "+" marks an append section, and lookups use the name without it. "Display+",
        // for example, is looked up as "Display".
        const bool append = !section.name.empty() && section.name.back() == u'+';
        const WideString base = append ? section.name.substr(0, section.name.size() - 1) : section.name;
        // An append section whose base is read from the INI file only is handled like an unknown
        // name.
        if (!isKnownSectionNoCase(base) || (append && sourceOfSection(base) == SettingSource::iniOnly)) {
            unknownIniSection(session, section, append, base, sections);
            continue;
        }
        checkIniKeys(session, section, base);
    }
}

} // namespace vesk::pack
