/*
 * Checks the parsed text of a built-in settings block against the settings table and turns what
 * the launcher would never read into findings, each with a problem and a suggested fix. Ignored
 * lines come first, then sections, then the keys of sections the launcher does read. Every finding
 * is paired with its line number and stably sorted at the end, so the report follows the text. The
 * name lists used for suggestions are built from the table only when first needed: sections once
 * per block, keys once per readable section.
 */
#include "pack/block_findings.h"

#include "config/settings_table.h"
#include "pack/name_suggestion.h"
#include "platform/locale.h"

#include <algorithm>
#include <vector>

namespace vesk::pack {

namespace {

// Quotes the UTF-8 form of the text for messages; for example, Main becomes "Main".
std::string quoted(WideView text) { return "\"" + toUtf8(text) + "\""; }

// Each section the table names, once, in table order. With storeOnly, only sections having a
// setting whose source is the store are listed.
std::vector<WideString> sectionNames(bool storeOnly) {
    std::vector<WideString> names;
    for (const SettingDefinition& setting : settingsTable())
        if ((!storeOnly || setting.source == SettingSource::store) &&
            std::find(names.begin(), names.end(), setting.section) == names.end())
            names.emplace_back(setting.section);
    return names;
}

// Every key the table lists under a section equal to this one, as candidates for a key suggestion.
std::vector<WideString> keyNames(WideView section) {
    std::vector<WideString> names;
    for (const SettingDefinition& setting : settingsTable())
        if (setting.section == section)
            names.emplace_back(setting.key);
    return names;
}

// A key the block's section does not know may be a known key of another section.
const SettingDefinition* keyOfAnotherSection(WideView key) {
    // Returns the first table entry whose key matches while ignoring ASCII case, in any section;
    // null when none does.
    for (const SettingDefinition& setting : settingsTable())
        if (equalsAsciiNoCase(setting.key, key))
            return &setting;
    return nullptr;
}

// `knownSections`: every section the table names, to suggest among.
Finding sectionFinding(const BlockSection& section, const std::string& file,
                       const std::vector<WideString>& knownSections) {
    // Starts as an error naming the section. Only a repeat is downgraded to a warning.
    Finding finding{Severity::error, file, section.line, section.name, {}, {}, {}};
    const WideString& name = section.name;
    // The checks go from most to least specific. First comes a repeat. Next is a name ending in
    // "+" whose base is a known section when case is ignored. Then comes any unknown name. Last is
    // a known section that reached here only because it is not read from the store.
    if (section.repeated) {
        finding.severity = Severity::warning;
        finding.problem = "section " + quoted(name) + " appears again: the launcher reads only its first occurrence";
        finding.fix = "merge its keys into the first [" + toUtf8(name) + "] section";
    } else if (!isKnownSection(name) && !name.empty() && name.back() == u'+' &&
               isKnownSectionNoCase(WideView(name).substr(0, name.size() - 1))) {
        finding.problem = "section " + quoted(name) +
                          " is not one the launcher reads: append sections are read from "
                          "the INI file only";
        finding.fix = "move it to the INI file, or write its values into [" +
                      toUtf8(WideView(name).substr(0, name.size() - 1)) + "] here";
    } else if (!isKnownSection(name)) {
        finding.problem = "section " + quoted(name) +
                          " is not one the launcher reads (names are case-sensitive in "
                          "the block)";
        const std::optional<WideString> suggestion = closestName(name, knownSections);
        finding.fix = suggestion ? "did you mean [" + toUtf8(*suggestion) + "]?" : "remove the section";
    } else {
        finding.problem = "section " + quoted(name) + " is read from the INI file only, never from the built-in block";
        finding.fix = "move the section to the INI file";
    }
    return finding;
}

} // namespace

Findings blockFindings(const BlockText& block, const std::string& file) {
    Findings findings;
    // In line order, so that the report reads along the text.
    std::vector<std::pair<std::size_t, Finding>> ordered;
    for (const IgnoredLine& ignored : block.ignored) {
        // Only beforeFirstSection is told apart. Any other reason is reported as a line without
        // "=".
        const bool before = ignored.reason == IgnoredLineReason::beforeFirstSection;
        // A header framed by what the launcher does not take as blanks (a no-break space) is text.
        const WideString trimmed = platform::trimmedOfSpace(ignored.text);
        // At least two characters, so that a lone "[" is not taken as both the opening and the
        // closing bracket.
        const bool headerLike = trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']';
        std::string fix = before ? "put it under a [Section] header, or remove it"
                                 : "write it as Key=Value, or remove it (the block has no comments)";
        if (headerLike)
            fix = "remove what stands before \"[\" or after \"]\": the launcher sees no section header there";
        const std::string problem = "line " + quoted(ignored.text) + " is ignored: " +
                                    (before ? "it comes before the first section" : "it has no \"=\"");
        // Line findings name no section and no key.
        ordered.push_back({ignored.line, Finding{Severity::warning, file, ignored.line, {}, {}, problem, fix}});
    }
    std::vector<WideString> knownSections; // listed at the first section that draws a finding
    for (const BlockSection& section : block.sections) {
        // A section is read only when it is the first of its name, known to the table, and
        // supplied from the store. Any other section draws one finding, and its keys are not
        // checked.
        const bool readable =
            !section.repeated && isKnownSection(section.name) && sourceOfSection(section.name) == SettingSource::store;
        if (!readable) {
            if (knownSections.empty())
                knownSections = sectionNames(false);
            ordered.push_back({section.line, sectionFinding(section, file, knownSections)});
            continue;
        }
        std::vector<WideString> keysOfSection; // listed at the first unknown key
        for (const BlockPair& pair : section.pairs) {
            Finding finding{Severity::error, file, pair.line, section.name, pair.key, {}, {}};
            // A key the table knows draws a finding only when it repeats. Its first occurrence is
            // skipped.
            if (findSetting(section.name, pair.key)) {
                if (!pair.repeated)
                    continue;
                finding.severity = Severity::warning;
                finding.problem = "key " + quoted(pair.key) + " in section " + quoted(section.name) +
                                  " appears again: the launcher reads only its first value";
                finding.fix = "remove one of the two";
            } else {
                finding.problem = "key " + quoted(pair.key) + " in section " + quoted(section.name) +
                                  " is not one the launcher reads (names are case-sensitive in the block)";
                if (keysOfSection.empty())
                    keysOfSection = keyNames(section.name);
                const std::optional<WideString> suggestion = closestName(pair.key, keysOfSection);
                const SettingDefinition* elsewhere = keyOfAnotherSection(pair.key);
                // The fixes are chosen in this order. A key that differs from one of this
                // section's keys only in letter case gets a case hint. Then a key of another
                // section points there, adding "of the INI file" when that section is not read
                // from the store. Then comes a near name, and otherwise the advice to remove the
                // key.
                if (suggestion && equalsAsciiNoCase(*suggestion, pair.key))
                    finding.fix = "did you mean " + quoted(*suggestion) + "? (write it in that case)";
                else if (elsewhere && elsewhere->source == SettingSource::store)
                    finding.fix = "it belongs in [" + toUtf8(elsewhere->section) + "]";
                else if (elsewhere)
                    finding.fix = "it belongs in [" + toUtf8(elsewhere->section) + "] of the INI file";
                else if (suggestion)
                    finding.fix = "did you mean " + quoted(*suggestion) + "?";
                else
                    finding.fix = "remove the key";
            }
            ordered.push_back({pair.line, std::move(finding)});
        }
    }
    // Findings on the same line keep the order they were added in: ignored lines, then sections
    // and keys in block order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, finding] : ordered)
        findings.push_back(std::move(finding));
    return findings;
}

} // namespace vesk::pack
