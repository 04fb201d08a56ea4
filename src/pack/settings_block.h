// The built-in settings block: the settings text and the key that unlocks it, enciphered the way
// the launcher deciphers them (RCDATA IDR_BUILT_IN_KEY: the key text under the upgrade code;
// RCDATA IDR_BUILT_IN_SETTINGS: the settings text under the key text; both UTF-16LE, language neutral).
#pragma once

#include "core/text.h"
#include "pack/check_finding.h"
#include "pack/resource_tree.h"
#include "resources/resource_ids.h"

#include <string>

namespace vesk::pack {

inline constexpr std::uint16_t kBlockKeyResource = IDR_BUILT_IN_KEY;
inline constexpr std::uint16_t kBlockSettingsResource = IDR_BUILT_IN_SETTINGS;

// The launcher turns the upgrade code and the key text into ANSI text before hashing them: only
// printable ASCII comes back unchanged on every code page. Leading or trailing blanks and
// enclosing quotes are refused too, since the INI file could not give such an upgrade code back.
bool checkPassphrase(const std::string& what, const std::string& text, std::string& error);

// A GUID's text, with or without braces: 8, 4, 4, 4 and 12 hexadecimal digits joined by "-". An
// Upgrade Code is meant to be the product's own GUID.
bool isGuidText(WideView text);

// The settings file's text: UTF-8 (a byte order mark is dropped), every line end made CR LF.
bool readSettingsText(const Bytes& file, WideString& text, std::string& error);

// What the launcher would never read from this block: sections and keys it reads from the INI
// file only, names it does not know, lines it ignores, and repeats that a lookup never reaches.
// All are warnings: build stores the block all the same. `file` names the text in each finding.
Findings settingsWarnings(const WideString& text, const std::string& file);

// A fresh second-stage key: printable ASCII from the system's random source.
bool makeKeyText(std::string& keyText, std::string& error);

// Stores both resources (replacing earlier ones of any language).
bool putSettingsBlock(ResourceTree& tree, const WideString& settings, const std::string& upgradeCode,
                      const std::string& keyText, std::string& error);

struct DecipheredBlock {
    bool present = false; // the settings resource exists
    WideString keyText;
    WideString settings;
};

// Deciphers the block the way the launcher does (language-neutral resources first).
DecipheredBlock decipherSettingsBlock(const ResourceTree& tree, const std::string& upgradeCode);

} // namespace vesk::pack
