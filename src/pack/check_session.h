// The inside of vesk-pack's check: one session reads the INI file and the built-in block as the
// launcher will and answers, for every setting, its value and where it came from; the rules, each
// group in a file of its own, ask it and add their findings to it.
#pragma once

#include "config/block_text.h"
#include "config/settings_store.h"
#include "config/settings_table.h"
#include "core/path_style.h"
#include "pack/configuration_check.h"
#include "pack/ini_listing.h"
#include "pack/refused_vm_options.h"
#include "runtime/runtime_layout.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk::pack {

std::string quoted(WideView text);
bool isOneOfNoCase(const WideString& value, std::initializer_list<const char16_t*> words);
// Values that plainly mean "off": the launcher reads them as off too.
bool meansOff(const WideString& value);

class CheckSession {
  public:
    struct Value {
        WideString text;
        SettingOrigin origin = SettingOrigin::none;
    };

    explicit CheckSession(const CheckInput& input) : input_(input) {}

    // Reads the INI file and the block, and makes the one reader every value is looked up in.
    void open();
    Findings takeFindings() { return std::move(findings_); }

    const CheckInput& input() const { return input_; }
    const std::vector<IniSectionLines>& iniSections() const { return ini_; }
    // Whether the executable holds a block that could not be unlocked.
    bool blockLocked() const;

    // --- the lookup ---------------------------------------------------------------------------
    Value valueOf(const SettingDefinition& setting) const;
    Value value(const char16_t* sectionName, const char16_t* keyName) const;
    const SettingDefinition& definition(const char16_t* sectionName, const char16_t* keyName) const;
    std::size_t lineOfIniKey(WideView sectionName, WideView keyName) const;
    // Where a value came from, as a file and line to name.
    std::pair<std::string, std::size_t> whereFrom(const SettingDefinition& setting, SettingOrigin origin) const;

    void add(Severity severity, std::string file, std::size_t line, WideString sectionName, WideString keyName,
             std::string problem, std::string fix);
    void addAt(Severity severity, const SettingDefinition& setting, SettingOrigin origin, std::string problem,
               std::string fix);
    // Whether a finding about the setting has been made.
    bool hasFindingAt(WideView sectionName, WideView keyName) const;

    // --- the launcher's folder ----------------------------------------------------------------
    PathStyle launcherStyle() const {
        return input_.launcher == LauncherKind::linux ? PathStyle::posix : PathStyle::windows;
    }
    const RuntimeLayout& launcherLayout() const {
        return input_.launcher == LauncherKind::linux ? posixRuntimeLayout : windowsRuntimeLayout;
    }
    // The folder is known and its paths can be spelt here (a Windows tool does not look into a
    // Linux launcher's folder).
    bool folderKnown() const;
    // A path the launcher would build on its folder, as this machine spells it; none for a path
    // of another system's spelling that does not lie in the folder.
    std::optional<WideString> localPath(const WideString& launcherPath) const;
    // Whether names in the folder are matched as a Windows launcher matches them, without regard
    // to case, on a machine whose file system tells case apart.
    bool matchesWithoutCase() const {
        return launcherStyle() == PathStyle::windows && nativePathStyle == PathStyle::posix;
    }
    // The file the launcher finds at a path it builds on its folder, as this machine spells it;
    // none when it finds none.
    std::optional<WideString> existingFile(const WideString& launcherPath) const;
    // The files the launcher finds for a pattern it builds on its folder (its last component may
    // hold "*" and "?"), each as this machine spells its full path.
    StringList matchingFiles(const WideString& launcherPattern) const;
    // The folder as the launcher names it, for joining: this machine's folder, since the joined
    // path is turned into this machine's spelling again.
    WideString launcherExecutablePath() const {
        return input_.applicationFolder + separatorOf(launcherStyle()) + u"launcher";
    }

  private:
    void readIni();
    WideString iniValue(const WideString& section, const WideString& key) const;
    void readBlock();
    void lockedBlock(const std::string& problem);

    const CheckInput& input_;
    Findings findings_;
    bool iniExists_ = false;
    std::vector<IniSectionLines> ini_;
    std::optional<SettingsStore> store_; // when the INI file exists
    std::string blockName_;
    BlockText block_;
    WideString blockText_;
    bool blockReadable_ = false;
};

// Names in the INI file (check_name_rules.cpp).
void checkIniNames(CheckSession& session);
// Each value by its kind (check_value_rules.cpp).
void checkValues(CheckSession& session);
// The main class and the class path (check_launch_rules.cpp).
void checkMainAndClassPath(CheckSession& session);
// The main class read from the class path's jars and folders (check_class_rules.cpp).
void checkMainClassInFiles(CheckSession& session);
// "Class Data Sharing" against the folders on the class path (check_class_rules.cpp).
void checkSharingWithClassFolders(CheckSession& session);
// The runtime search and what the runtime it finds can do (check_runtime_rules.cpp).
void checkRuntimeSearch(CheckSession& session);
void checkClassDataSharing(CheckSession& session);
// What decides the runtimes the launch may take: the search's settings, or the runtime taken
// before it with its release file's version.
RuntimeFieldSettings runtimeField(const CheckSession& session);
// Files the settings name (check_file_rules.cpp).
void checkFiles(CheckSession& session);

} // namespace vesk::pack
