// Reads an INI file and a built-in block together, as the launcher will, and names every problem
// with its file, section, key and a fix: names the launcher never reads, values it does not
// accept, a block it cannot unlock, a runtime search that can find nothing, and files the
// settings name that are not there.
#pragma once

#include "core/text.h"
#include "pack/check_finding.h"
#include "pack/resource_tree.h"

#include <optional>

namespace vesk::pack {

// The launcher the configuration is for; it decides path rules, the registry and size limits.
enum class LauncherKind {
    unknown,   // no executable given: checked as for a Windows launcher
    windows32, // the i686 launcher
    windows64, // the x86-64 launcher
    linux,     // the host launcher: no built-in block, no registry
};

struct CheckInput {
    LauncherKind launcher = LauncherKind::unknown;
    std::string executableName; // as the user named it; empty without an executable
    WideString iniPath;         // the INI file the launcher reads; empty when there is none to read
    std::string iniName;
    // The block's text before building (--settings): it stands for the block.
    std::optional<WideString> settingsText;
    std::string settingsName;
    // The executable's resources, whose block (if any) is unlocked by the INI's "Upgrade Code".
    const ResourceTree* resources = nullptr;
    // Whether a Windows launcher carries a jar after its sections; unknown without one.
    std::optional<bool> carriesJar;
    // The executable on this machine, whose jar "Embedded Jar" puts on the class path; empty
    // without one.
    WideString executablePath;
    // The launcher's folder on this machine, where relative paths lie; empty: not checked.
    WideString applicationFolder;
};

// Every problem, errors and warnings; empty for a configuration that launches as written.
Findings checkConfiguration(const CheckInput& input);

} // namespace vesk::pack
