// The application manifest (RT_MANIFEST #1): its own identity, description, DPI awareness and
// requested execution level rewritten in the XML text, every other element and attribute kept.
#pragma once

#include "core/text.h"
#include "pack/resource_tree.h"

#include <optional>
#include <string>

namespace vesk::pack {

namespace resource_type {
inline constexpr std::uint16_t manifest = 24;
} // namespace resource_type

enum class DpiAwareness { unaware, system, perMonitorV2 };
enum class ExecutionLevel { asInvoker, highestAvailable, requireAdministrator };

// "none", "system", "per-monitor-v2"; "asInvoker", "highestAvailable", "requireAdministrator".
bool parseDpiAwareness(const std::string& text, DpiAwareness& awareness);
bool parseExecutionLevel(const std::string& text, ExecutionLevel& level);

struct ManifestChanges {
    std::string identityName;                 // empty: kept
    std::string identityVersion;              // four numbers, or empty: kept
    std::optional<WideString> description;    // the text of <description>, when the manifest has one
    std::optional<DpiAwareness> dpiAwareness; // unset: the declarations stay as they are
    std::optional<ExecutionLevel> executionLevel;
};

// A name the side-by-side loader accepts for an assembly identity: ASCII letters, digits, "-" and
// "_" in segments joined by "."; every run of other characters becomes one ".", and the name
// neither begins nor ends with one. Empty when nothing of `text` is left.
std::string assemblyIdentityName(const WideString& text);

// False with a message naming `what` when the text holds a character XML 1.0 cannot carry, so
// that a manifest holding it would not be well-formed: a control character other than tab, line
// feed and carriage return, U+FFFE, U+FFFF or an unpaired surrogate.
bool checkManifestText(const std::string& what, WideView text, std::string& error);

// Rewrites the UTF-8 text of a manifest; false with a message when it is not well-formed enough to
// edit (unbalanced or unterminated tags, no <assembly> root) or a text of the changes is one XML
// cannot carry (checkManifestText), and then `manifest` is unchanged.
bool applyManifestChanges(std::string& manifest, const ManifestChanges& changes, std::string& error);

// Applies the changes to every language of the image's manifest #1; false when it has none.
bool changeManifestResource(ResourceTree& tree, const ManifestChanges& changes, std::string& error);

} // namespace vesk::pack
