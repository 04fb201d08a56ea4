#include "pack/configuration_check.h"

#include "config/block_text.h"
#include "config/built_in_block.h"
#include "config/settings_model.h"
#include "config/settings_store.h"
#include "config/settings_table.h"
#include "config/split_text.h"
#include "core/java_version.h"
#include "jvm/class_path.h"
#include "pack/block_findings.h"
#include "pack/ini_listing.h"
#include "pack/name_suggestion.h"
#include "pack/settings_block.h"
#include "pack/vm_option_check.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "runtime/modern_runtimes.h"
#include "runtime/runtime_layout.h"
#include "shared/launcher_location.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace vesk::pack {

namespace {

constexpr std::size_t iniFileLimit = 16 * 1024 * 1024;

std::string quoted(WideView text) { return "\"" + toUtf8(text) + "\""; }

bool isOneOfNoCase(const WideString& value, std::initializer_list<const char16_t*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char16_t* word) { return platform::compareNoCase(value, word) == 0; });
}

// Values that plainly mean "off": the launcher reads them as off too.
bool meansOff(const WideString& value) { return isOneOfNoCase(value, {u"No", u"False", u"Off", u"0"}); }

std::vector<WideString> knownSectionNames() {
    std::vector<WideString> names;
    for (const SettingDefinition& setting : settingsTable())
        if (std::find(names.begin(), names.end(), setting.section) == names.end())
            names.emplace_back(setting.section);
    return names;
}

std::vector<WideString> keyNamesOf(WideView section) {
    std::vector<WideString> names;
    for (const SettingDefinition& setting : settingsTable())
        if (equalsAsciiNoCase(setting.section, section))
            names.emplace_back(setting.key);
    return names;
}

std::string choicesText(const SettingDefinition& setting) {
    std::string text;
    for (const char16_t* choice : setting.choices)
        text += (text.empty() ? "" : ", ") + quoted(choice);
    return text;
}

class Checker {
  public:
    explicit Checker(const CheckInput& input) : input_(input) {}

    Findings run() {
        readIni();
        readBlock();
        // One reader for every value, as the launch has: it lists the INI file's sections and keys
        // once, where a reader per value would list them again for each.
        if (iniExists_)
            store_.emplace(input_.iniPath, blockReadable_ ? blockText_ : WideString());
        checkIniNames();
        checkValues();
        checkMainAndClassPath();
        checkRuntimeSearch();
        checkClassDataSharing();
        checkFiles();
        return std::move(findings_);
    }

  private:
    // --- reading ------------------------------------------------------------------------------

    void readIni() {
        if (input_.iniPath.empty())
            return;
        const std::optional<std::string> bytes = platform::readFileStart(input_.iniPath, iniFileLimit);
        iniExists_ = bytes.has_value() && platform::fileExists(input_.iniPath);
        if (!iniExists_) {
            add(Severity::error, input_.iniName, 0, {}, {},
                "no such file: the launcher reads it beside the executable, and without it reads every value as empty "
                "(and cannot unlock a built-in block)",
                "create it with at least [Product Information] and [Java Runtime Environment]");
            return;
        }
        ini_ = listIniText(*bytes);
    }

    WideString iniValue(const WideString& section, const WideString& key) const {
        if (!iniExists_)
            return {};
        // Through the one reader once it is made: a section the file does not hold costs no read.
        return store_ ? store_->iniFile().getValue(section, key)
                      : platform::readProfileString(input_.iniPath, section, key);
    }

    void readBlock() {
        const WideString upgradeCode = iniValue(section::productInformation, key::upgradeCode);
        if (input_.settingsText) {
            blockName_ = input_.settingsName;
            block_ = parseBlockText(*input_.settingsText);
            blockText_ = *input_.settingsText;
            blockReadable_ = true;
            for (Finding& finding : blockFindings(block_, blockName_))
                findings_.push_back(std::move(finding));
            if (iniExists_ && upgradeCode.empty())
                lockedBlock("the built-in block made from " + input_.settingsName +
                            " will stay locked: the INI file gives no Upgrade Code");
            return;
        }
        if (!input_.resources || !holdsBlock(*input_.resources))
            return;
        blockName_ = input_.executableName;
        if (!iniExists_) {
            add(Severity::error, input_.executableName, 0, {}, {},
                "it holds a built-in settings block, but no INI file gives the Upgrade Code that unlocks it: the "
                "launcher reads none of the block's settings",
                "ship " + input_.iniName + " beside it with [Product Information] Upgrade Code");
            return;
        }
        if (upgradeCode.empty()) {
            lockedBlock("the built-in settings block of " + input_.executableName +
                        " stays locked: the INI file gives no Upgrade Code, so the launcher reads none of its "
                        "settings");
            return;
        }
        const DecipheredBlock deciphered = decipherSettingsBlock(*input_.resources, platform::toAnsi(upgradeCode));
        if (!isUnlockedBlockText(deciphered.settings)) {
            add(Severity::error, input_.iniName, lineOfIniKey(section::productInformation, key::upgradeCode),
                section::productInformation, key::upgradeCode,
                "it does not unlock the built-in settings block of " + input_.executableName +
                    ": the launcher reads none of the block's settings",
                "write the code the executable was built with (vesk-pack build --upgrade-code)");
            return;
        }
        block_ = parseBlockText(deciphered.settings);
        blockText_ = deciphered.settings;
        blockReadable_ = true;
        for (Finding& finding : blockFindings(block_, blockName_))
            findings_.push_back(std::move(finding));
    }

    static bool holdsBlock(const ResourceTree& tree) {
        return std::any_of(tree.resources.begin(), tree.resources.end(), [](const Resource& resource) {
            return resource.type == ResourceName{resource_type::rcdata, {}} && !resource.name.isText() &&
                   resource.name.id == kBlockSettingsResource;
        });
    }

    // No Upgrade Code: a "Product Information" section under another name is the likely cause.
    void lockedBlock(const std::string& problem) {
        std::string fix = "add Upgrade Code to [Product Information]";
        std::size_t line = 0;
        bool hasSection = false;
        const std::vector<WideString> expected{section::productInformation};
        for (const IniSectionLines& section : ini_) {
            if (equalsAsciiNoCase(section.name, section::productInformation)) {
                hasSection = true;
                line = section.line;
            }
        }
        if (!hasSection) {
            for (const IniSectionLines& section : ini_) {
                if (closestName(section.name, expected) && !isKnownSectionNoCase(section.name)) {
                    fix = "rename [" + toUtf8(section.name) + "] to [Product Information] and give it Upgrade Code";
                    line = section.line;
                    break;
                }
            }
        }
        add(Severity::error, input_.iniName, line, section::productInformation, key::upgradeCode, problem, fix);
    }

    // --- names in the INI file ----------------------------------------------------------------

    void checkIniNames() {
        std::unordered_set<WideString> seen; // in lower case
        const std::vector<WideString> sections = knownSectionNames();
        for (const IniSectionLines& section : ini_) {
            if (section.line == 0) {
                for (const IniKeyLine& keyLine : section.keys)
                    add(Severity::warning, input_.iniName, keyLine.line, {}, keyLine.name,
                        "it comes before the first section: the launcher never reads it",
                        "put it under the [Section] it belongs to");
                continue;
            }
            if (!seen.insert(asciiLowerCase(section.name)).second) {
                add(Severity::warning, input_.iniName, section.line, section.name, {},
                    "the section appears again: the launcher reads only its first occurrence",
                    "merge its keys into the first [" + toUtf8(section.name) + "]");
                continue;
            }
            const bool append = !section.name.empty() && section.name.back() == u'+';
            const WideString base = append ? section.name.substr(0, section.name.size() - 1) : section.name;
            if (!isKnownSectionNoCase(base) || (append && sourceOfSection(base) == SettingSource::iniOnly)) {
                unknownIniSection(section, append, base, sections);
                continue;
            }
            checkIniKeys(section, base);
        }
    }

    void unknownIniSection(const IniSectionLines& section, bool append, const WideString& base,
                           const std::vector<WideString>& sections) {
        if (append && isKnownSectionNoCase(base)) {
            add(Severity::error, input_.iniName, section.line, section.name, {},
                "[" + toUtf8(base) + "] is read from the INI file only, so it has no append section",
                "write its keys in [" + toUtf8(base) + "]");
            return;
        }
        const std::optional<WideString> suggestion = closestName(base, sections);
        add(Severity::error, input_.iniName, section.line, section.name, {}, "the launcher reads no such section",
            suggestion ? "did you mean [" + toUtf8(*suggestion) + (append ? "+" : "") + "]?"
                       : "remove it, or name one of the launcher's sections");
    }

    void checkIniKeys(const IniSectionLines& section, const WideString& base) {
        std::unordered_set<WideString> seen; // in lower case
        for (const IniKeyLine& keyLine : section.keys) {
            const SettingDefinition* setting = findSettingNoCase(base, keyLine.name);
            if (!setting) {
                unknownKey(input_.iniName, keyLine.line, section.name, base, keyLine.name);
                continue;
            }
            if (!seen.insert(asciiLowerCase(keyLine.name)).second)
                add(Severity::warning, input_.iniName, keyLine.line, section.name, keyLine.name,
                    "the key appears again in its section: the launcher reads only the first", "remove one of the two");
            else if (!keyLine.hasEquals)
                add(Severity::warning, input_.iniName, keyLine.line, section.name, keyLine.name,
                    "the line has no \"=\": the launcher reads no value", "write it as Key=Value");
        }
    }

    void unknownKey(const std::string& file, std::size_t line, const WideString& sectionName, const WideString& base,
                    const WideString& name) {
        const std::vector<WideString> keys = keyNamesOf(base);
        const std::optional<WideString> suggestion = closestName(name, keys);
        const SettingDefinition* elsewhere = nullptr;
        for (const SettingDefinition& setting : settingsTable())
            if (equalsAsciiNoCase(setting.key, name) && !equalsAsciiNoCase(setting.section, base))
                elsewhere = &setting;
        std::string fix = "remove it, or name one of the keys of [" + toUtf8(base) + "]";
        if (elsewhere)
            fix = "it belongs in [" + toUtf8(elsewhere->section) + "]";
        else if (suggestion)
            fix = "did you mean " + quoted(*suggestion) + "?";
        add(Severity::error, file, line, sectionName, name, "the launcher reads no such key in this section", fix);
    }

    // --- values -------------------------------------------------------------------------------

    struct Value {
        WideString text;
        SettingOrigin origin = SettingOrigin::none;
    };

    Value valueOf(const SettingDefinition& setting) const {
        if (setting.source == SettingSource::iniOnly) {
            WideString text = iniValue(setting.section, setting.key);
            const SettingOrigin origin = text.empty() ? SettingOrigin::none : SettingOrigin::iniFile;
            return {std::move(text), origin};
        }
        if (!iniExists_) {
            const BlockPair* found = blockReadable_ ? findBlockPair(block_, setting.section, setting.key) : nullptr;
            if (!found || found->value.empty())
                return {};
            return {found->value, SettingOrigin::builtIn};
        }
        const SettingValue found = store_->lookup(setting.section, setting.key);
        return {found.value, found.origin};
    }

    Value value(const char16_t* sectionName, const char16_t* keyName) const {
        return valueOf(*findSetting(sectionName, keyName));
    }

    std::size_t lineOfIniKey(WideView sectionName, WideView keyName) const {
        for (const IniSectionLines& section : ini_) {
            if (!equalsAsciiNoCase(section.name, sectionName))
                continue;
            for (const IniKeyLine& keyLine : section.keys)
                if (equalsAsciiNoCase(keyLine.name, keyName))
                    return keyLine.line;
            return 0;
        }
        return 0;
    }

    // Where a value came from, as a file and line to name.
    std::pair<std::string, std::size_t> whereFrom(const SettingDefinition& setting, SettingOrigin origin) const {
        switch (origin) {
        case SettingOrigin::builtIn: {
            const BlockPair* pair = findBlockPair(block_, setting.section, setting.key);
            return {blockName_, pair ? pair->line : 0};
        }
        case SettingOrigin::appendSection:
            return {input_.iniName, lineOfIniKey(WideString(setting.section) + u"+", setting.key)};
        case SettingOrigin::builtInAndAppendSection:
            return {blockName_ + " and " + input_.iniName, 0};
        case SettingOrigin::iniFile:
        case SettingOrigin::none:
            break;
        }
        return {input_.iniName.empty() ? blockName_ : input_.iniName, lineOfIniKey(setting.section, setting.key)};
    }

    void addAt(Severity severity, const SettingDefinition& setting, SettingOrigin origin, std::string problem,
               std::string fix) {
        const auto [file, line] = whereFrom(setting, origin);
        add(severity, file, line, setting.section, setting.key, std::move(problem), std::move(fix));
    }

    void checkValues() {
        for (const SettingDefinition& setting : settingsTable()) {
            const Value found = valueOf(setting);
            if (found.text.empty())
                continue;
            checkValue(setting, found);
        }
    }

    void checkValue(const SettingDefinition& setting, const Value& found) {
        const WideString& text = found.text;
        switch (setting.kind) {
        case ValueKind::exactChoice:
        case ValueKind::anyCaseChoice:
            checkChoice(setting, found);
            break;
        case ValueKind::flag:
            if (!isYes(text) && !meansOff(text))
                addAt(isOneOfNoCase(text, {u"True", u"On", u"1", u"Y"}) ? Severity::error : Severity::warning, setting,
                      found.origin, "only \"Yes\" (in any case) turns it on: " + quoted(text) + " leaves it off",
                      "write Yes, or remove the key");
            break;
        case ValueKind::versionBound:
            checkVersionBound(setting, found);
            break;
        case ValueKind::versionList:
            for (const WideString& pattern : splitText(text, u";")) {
                JavaVersion version;
                if (!pattern.empty() && !version.parse(pattern, 0))
                    addAt(Severity::warning, setting, found.origin,
                          quoted(pattern) + " is not a version: as a pattern it matches every runtime",
                          "write versions such as 17;11;1.8, separated by \";\"");
            }
            break;
        case ValueKind::vmOptions: {
            const bool for32Bit = input_.launcher == LauncherKind::windows32;
            const bool only32Bit = for32Bit && value(section::application, key::pairProduct).text.empty();
            for (const OptionProblem& problem : vmOptionProblems(text, for32Bit, only32Bit))
                addAt(problem.severity, setting, found.origin, toUtf8(problem.option) + ": " + problem.problem,
                      problem.fix);
            break;
        }
        case ValueKind::text:
        case ValueKind::path:
        case ValueKind::pathList:
        case ValueKind::classPath:
        case ValueKind::arguments:
            break; // checked with what they name, below
        }
    }

    void checkChoice(const SettingDefinition& setting, const Value& found) {
        const WideString& text = found.text;
        if (isAcceptedChoice(setting, text))
            return;
        const char16_t* sameButCase = nullptr;
        for (const char16_t* choice : setting.choices)
            if (platform::compareNoCase(text, choice) == 0)
                sameButCase = choice;
        if (sameButCase) {
            addAt(Severity::error, setting, found.origin,
                  quoted(text) + " is compared case-sensitively: the launcher reads it as if the key were empty",
                  "write " + quoted(sameButCase));
            return;
        }
        // "JVM Source" with another text accepts neither kind of runtime: nothing can be found.
        const bool fatal = WideView(setting.key) == key::jvmSource;
        if (!fatal && setting.choices.size() == 1 && meansOff(text))
            return;
        addAt(fatal ? Severity::error : Severity::warning, setting, found.origin,
              quoted(text) + " is not a value the launcher knows" +
                  (fatal ? ": it then accepts neither JREs nor JDKs, and finds no runtime"
                         : ": it reads it as if the key were empty"),
              "write one of " + choicesText(setting) + ", or remove the key");
    }

    void checkVersionBound(const SettingDefinition& setting, const Value& found) {
        const WideString& text = found.text;
        if (text == u"any")
            return;
        const bool maximum = WideView(setting.key) == key::maximumVersion;
        const std::string meaning = maximum ? "it then admits no registered runtime" : "it then sets no lower bound";
        if (platform::compareNoCase(text, u"any") == 0) {
            addAt(Severity::error, setting, found.origin, "only \"any\" in lower case means any version: " + meaning,
                  "write any");
            return;
        }
        if (!isVersionBound(text))
            addAt(Severity::error, setting, found.origin, quoted(text) + " is not a version: " + meaning,
                  "write a version such as 17 or 1.8, or any");
    }

    // --- what the launch needs ----------------------------------------------------------------

    const SettingDefinition& definition(const char16_t* sectionName, const char16_t* keyName) const {
        return *findSetting(sectionName, keyName);
    }

    void checkMainAndClassPath() {
        const std::string locked = lockedNote();
        const Value mainClass = value(section::javaRuntimeEnvironment, key::mainClass);
        if (mainClass.text.empty()) {
            addAt(Severity::error, definition(section::javaRuntimeEnvironment, key::mainClass), SettingOrigin::none,
                  "no main class: the launch stops with \"Main class was not specified in INI file.\"" + locked,
                  "set Main Class to the application's main class, such as com.example.Main");
        } else if (mainClass.text.find_first_of(u" \t\"") != WideString::npos || mainClass.text.ends_with(u".class") ||
                   mainClass.text.ends_with(u".java")) {
            addAt(Severity::error, definition(section::javaRuntimeEnvironment, key::mainClass), mainClass.origin,
                  quoted(mainClass.text) + " is not a class name",
                  "write the class's full name, such as com.example.Main");
        }
        const Value classPath = value(section::classPath, key::classPath);
        const bool embedded = isYes(value(section::application, key::embeddedJar).text);
        if (classPath.text.empty() && !embedded)
            addAt(Severity::error, definition(section::classPath, key::classPath), SettingOrigin::none,
                  "no class path: the launch stops with \"Java Class Path was not specified in INI file.\"" + locked,
                  "list the application's jars, such as \\lib\\*.jar, or set Embedded Jar=Yes in [Application]");
        if (embedded && input_.carriesJar == false) {
            const Value flag = value(section::application, key::embeddedJar);
            addAt(classPath.text.empty() ? Severity::error : Severity::warning,
                  definition(section::application, key::embeddedJar), flag.origin,
                  "Embedded Jar=Yes, but " + input_.executableName +
                      " carries no jar: the executable adds no classes to the class path",
                  "build it with vesk-pack build ... --jar <the application's jar>, or take Embedded Jar out");
        }
        checkClassPathPieces(classPath, embedded);
    }

    std::string lockedNote() const {
        const bool locked =
            !input_.settingsText && input_.resources && holdsBlock(*input_.resources) && !blockReadable_;
        return locked ? " (the built-in block may hold it, but it stays locked: see above)" : "";
    }

    PathStyle launcherStyle() const {
        return input_.launcher == LauncherKind::linux ? PathStyle::posix : PathStyle::windows;
    }

    // The folder is known and its paths can be spelt here (a Windows tool does not look into a
    // Linux launcher's folder).
    bool folderKnown() const {
        return !input_.applicationFolder.empty() &&
               (launcherStyle() == nativePathStyle || launcherStyle() == PathStyle::windows);
    }

    // A path the launcher would build on its folder, as this machine spells it; none for a path
    // of another system's spelling that does not lie in the folder.
    std::optional<WideString> localPath(const WideString& launcherPath) const {
        if (launcherStyle() == nativePathStyle)
            return launcherPath;
        const WideString& folder = input_.applicationFolder;
        if (launcherStyle() == PathStyle::windows && launcherPath.starts_with(folder))
            return folder + replaceAll(launcherPath.substr(folder.size()), u'\\', u'/');
        return std::nullopt;
    }

    // The folder as the launcher names it, for joining: this machine's folder, since the joined
    // path is turned into this machine's spelling again.
    WideString launcherExecutablePath() const {
        return input_.applicationFolder + separatorOf(launcherStyle()) + u"launcher";
    }

    void checkClassPathPieces(const Value& classPath, bool embedded) {
        if (!folderKnown() || classPath.text.empty())
            return;
        const SettingDefinition& setting = definition(section::classPath, key::classPath);
        bool anyEntry = false;
        for (const WideString& piece : splitText(classPath.text, u";")) {
            if (piece.empty())
                continue;
            if (piece.find(u'%') != WideString::npos) {
                anyEntry = true; // expanded only in the option: not searched as written here
                continue;
            }
            if (isAbsolutePiece(piece, launcherStyle()) && piece.find(u'*') == WideString::npos) {
                anyEntry = true; // taken as written, found or not
                continue;
            }
            if (isAbsolutePiece(piece, launcherStyle()) && launcherStyle() != nativePathStyle) {
                anyEntry = true;
                continue;
            }
            const PieceSearch search = pieceSearch(piece, input_.applicationFolder, launcherStyle());
            const std::optional<WideString> pattern = localPath(search.pattern);
            if (!pattern)
                continue;
            if (!platform::findFiles(*pattern).empty()) {
                anyEntry = true;
                continue;
            }
            const bool glued = launcherStyle() == PathStyle::windows && !isAbsolutePiece(piece, PathStyle::windows) &&
                               piece.front() != u'\\' && piece.front() != u'/';
            addAt(Severity::warning, setting, classPath.origin,
                  "the piece " + quoted(piece) + " matches nothing in " + toUtf8(input_.applicationFolder) +
                      ": the launcher leaves it out",
                  glued ? "begin it with \"\\\": a relative piece is glued to the folder as written (\\" +
                              toUtf8(piece) + ")"
                        : "correct the piece, or ship what it names");
        }
        if (!anyEntry && !embedded)
            addAt(Severity::error, setting, classPath.origin,
                  "no piece names anything: the launch stops with \"Java Class Path was not specified in INI file.\"",
                  "correct the pieces, or ship the jars they name");
    }

    // --- the runtime search -------------------------------------------------------------------

    const RuntimeLayout& launcherLayout() const {
        return input_.launcher == LauncherKind::linux ? posixRuntimeLayout : windowsRuntimeLayout;
    }

    // The private runtime's folder as the launcher finds it (its own folder, then jre), with the
    // launcher's separator at its end; none without one.
    std::optional<WideString> privateRuntimeFolder() const {
        const RuntimeLayout& layout = launcherLayout();
        const WideString folder = input_.applicationFolder + separatorOf(launcherStyle());
        for (const WideString& candidate : {folder, folder + layout.privateRuntimeFolder}) {
            const std::optional<WideString> path = localPath(candidate + layout.marker);
            if (path && platform::fileExists(*path))
                return candidate;
        }
        return std::nullopt;
    }

    // A jre folder built for the other system, as jlink makes it when the target's modules are not
    // on its module path: the launcher passes it over without a word.
    void checkOtherSystemRuntime() {
        const bool linux = input_.launcher == LauncherKind::linux;
        const WideString marker = linux ? u"jre/bin/java.dll" : u"jre\\lib\\libjava.so";
        const std::optional<WideString> path =
            localPath(input_.applicationFolder + separatorOf(launcherStyle()) + marker);
        if (!path || !platform::fileExists(*path))
            return;
        addAt(Severity::warning, definition(section::javaRuntimeEnvironment, key::jrePath), SettingOrigin::none,
              linux ? "jre/ holds a runtime for Windows (bin/java.dll): the Linux launcher passes it over"
                    : "jre\\ holds a runtime for Linux (lib/libjava.so): a Windows launcher passes it over",
              linux ? "link the runtime with the Linux JDK's own jlink and modules"
                    : "link the runtime from a Windows JDK's jmods (jlink --module-path <windows JDK>/jmods)");
    }

    // A private runtime built for the other Windows machine: the launcher takes it and fails to
    // load its JVM library ("errno = 193") unless a Pair Product is there to start instead.
    void checkPrivateRuntimeMachine(const WideString& runtimeFolder) {
        const bool for32Bit = input_.launcher == LauncherKind::windows32;
        if ((!for32Bit && input_.launcher != LauncherKind::windows64) ||
            !value(section::application, key::pairProduct).text.empty())
            return;
        for (const char16_t* library : windowsRuntimeLayout.libraries) {
            const std::optional<WideString> path = localPath(runtimeFolder + library);
            if (!path || !platform::fileExists(*path))
                continue;
            const std::uint16_t machine = platform::imageMachine(*path);
            const bool foreign = for32Bit ? platform::isX86_64Machine(machine) : platform::isI386Machine(machine);
            if (foreign)
                addAt(Severity::error, definition(section::javaRuntimeEnvironment, key::jrePath), SettingOrigin::none,
                      "the private runtime's " + toUtf8(*path) + " is built for " +
                          (for32Bit ? "x86-64" : "i686 (32-bit)") + ", which the " + (for32Bit ? "32-bit" : "64-bit") +
                          " launcher cannot load: the launch stops with \"Failed to load Java VM library\" "
                          "(errno = 193)",
                      for32Bit ? "build the executable from the 64-bit launcher (vesk64.exe), or ship a 32-bit "
                                 "runtime"
                               : "build the executable from the 32-bit launcher (vesk.exe), or ship a 64-bit "
                                 "runtime");
            return; // the first library found is the one the launcher loads
        }
    }

    void checkRuntimeSearch() {
        if (!value(section::javaRuntimeEnvironment, key::jrePath).text.empty())
            return;
        // Without the folder, a private runtime may yet be shipped there.
        const bool inFolder = folderKnown();
        if (inFolder) {
            if (const std::optional<WideString> runtimeFolder = privateRuntimeFolder()) {
                checkPrivateRuntimeMachine(*runtimeFolder);
                return;
            }
            checkOtherSystemRuntime();
        }
        const Severity severity = inFolder ? Severity::error : Severity::warning;
        const char* where = input_.launcher == LauncherKind::linux ? "jre/lib/libjava.so" : "jre\\bin\\java.dll";
        const std::string none = inFolder ? "no runtime can be found: no JRE Path, no private runtime beside the "
                                            "launcher (" +
                                                std::string(where) + ")"
                                          : "no runtime can be found unless a private runtime is shipped beside "
                                            "the launcher (" +
                                                std::string(where) + "): no JRE Path";
        const Value useJavaHome = value(section::javaRuntimeEnvironment, key::useJavaHome);
        const Value modern = value(section::javaRuntimeEnvironment, key::modernRuntimeSearch);
        const Value maximum = value(section::javaRuntimeEnvironment, key::maximumVersion);
        const Value minimum = value(section::javaRuntimeEnvironment, key::minimumVersion);
        const bool linux = input_.launcher == LauncherKind::linux;
        if (linux && !isYes(useJavaHome.text)) {
            addAt(severity, definition(section::javaRuntimeEnvironment, key::jrePath), SettingOrigin::none,
                  none + ", and the Linux launcher has no registry to search",
                  "set JRE Path, ship a runtime in jre/, or set Use JAVA_HOME=Yes");
            return;
        }
        // The bounds apply to the registry's runtimes and to JAVA_HOME's alike.
        const JavaVersion upper = upperVersionBound(maximum.text);
        if (JavaVersion::isAny(upper) && upper.numbers[0] == 0) {
            addAt(severity, definition(section::javaRuntimeEnvironment, key::maximumVersion), maximum.origin,
                  none + ", and " + (maximum.text.empty() ? "an empty Maximum Version" : "this Maximum Version") +
                      " admits no registered runtime, nor the one JAVA_HOME names",
                  "set Maximum Version=any (or the newest version the application runs on)");
            return;
        }
        const JavaVersion lower = lowerVersionBound(minimum.text);
        if (JavaVersion::compare(lower, upper) > 0) {
            addAt(severity, definition(section::javaRuntimeEnvironment, key::minimumVersion), minimum.origin,
                  none + ", and the Minimum Version lies above the Maximum Version", "correct the two bounds");
            return;
        }
        // The classic keys hold runtimes up to Java 8; every later one is registered elsewhere.
        const JavaVersion newestClassic = upperVersionBound(u"1.8");
        if (!linux && JavaVersion::compare(lower, newestClassic) > 0 && !isYes(modern.text) && !isYes(useJavaHome.text))
            addAt(severity, definition(section::javaRuntimeEnvironment, key::modernRuntimeSearch), SettingOrigin::none,
                  none + ", and Minimum Version " + toUtf8(minimum.text) +
                      " excludes every runtime of the classic registry keys (Java 8 and older)",
                  "set Modern Runtime Search=Yes, or ship a private runtime in jre\\");
    }

    // "Class Data Sharing" where every runtime the launch can take is older than Java 13, which
    // keeps no archive of an application's classes: the JRE Path's or the private runtime's
    // version from its release file, else the Maximum Version the search admits.
    void checkClassDataSharing() {
        const Value sharing = value(section::javaRuntimeEnvironment, key::classDataSharing);
        if (!isYes(sharing.text))
            return;
        const WideString jrePath = value(section::javaRuntimeEnvironment, key::jrePath).text;
        std::optional<WideString> runtimeFolder;
        if (!jrePath.empty()) {
            if (!isFullPath(jrePath, launcherStyle()))
                return;
            runtimeFolder = localPath(jrePath + separatorOf(launcherStyle()));
            if (!runtimeFolder)
                return;
        } else if (folderKnown()) {
            if (const std::optional<WideString> privateFolder = privateRuntimeFolder())
                if (!(runtimeFolder = localPath(*privateFolder)))
                    return;
        }
        JavaVersion newest;
        std::string which;
        if (runtimeFolder) {
            const std::optional<JavaVersion> version = readReleaseFile(*runtimeFolder).version;
            if (!version)
                return;
            newest = *version;
            which = "the runtime it takes is Java " + toUtf8(JavaVersion::toText(newest));
        } else {
            const Value maximum = value(section::javaRuntimeEnvironment, key::maximumVersion);
            newest = upperVersionBound(maximum.text);
            if (maximum.text == u"any" || newest.count == 0) // no bound, or not a version
                return;
            which = "its Maximum Version " + toUtf8(maximum.text) + " admits no runtime newer than Java 12";
        }
        JavaVersion first;
        first.parse(u"13", 0);
        if (JavaVersion::compare(newest, first) >= 0)
            return;
        addAt(Severity::warning, definition(section::javaRuntimeEnvironment, key::classDataSharing), sharing.origin,
              which + ", and Java 12 and older keep no archive of an application's classes: the launcher adds "
                      "nothing for it",
              "remove Class Data Sharing, or admit Java 13 or later");
    }

    // --- files the settings name --------------------------------------------------------------

    void checkFiles() {
        const Value jrePath = value(section::javaRuntimeEnvironment, key::jrePath);
        if (!jrePath.text.empty() && !isRootedPath(jrePath.text, launcherStyle()) &&
            !isYes(value(section::application, key::overrideWorkingDir).text))
            addAt(Severity::warning, definition(section::javaRuntimeEnvironment, key::jrePath), jrePath.origin,
                  "a relative folder is taken from the current directory, which is wherever the user started the "
                  "application",
                  "write an absolute folder, or set Override WorkingDir=Yes in [Application] to take it from the "
                  "launcher's folder");
        checkNotDriveRelative(section::display, key::splashScreen, "shows no splash screen");
        checkNotDriveRelative(section::application, key::pairProduct,
                              "refuses to start it and ends with -1 when a 64-bit runtime is to be handed over");
        if (!folderKnown())
            return;
        const Value splash = value(section::display, key::splashScreen);
        if (!splash.text.empty()) {
            const std::optional<WideString> path =
                localPath(besideLauncher(splash.text, launcherExecutablePath(), launcherStyle()));
            if (path && !platform::fileExists(*path))
                addAt(Severity::error, definition(section::display, key::splashScreen), splash.origin,
                      "no picture at " + toUtf8(*path) + ": the launcher shows an empty, invisible splash window",
                      "ship the picture there, or correct the path (relative to the launcher's folder)");
        }
        const Value pair = value(section::application, key::pairProduct);
        if (!pair.text.empty()) {
            const std::optional<WideString> path =
                localPath(besideLauncher(pair.text, launcherExecutablePath(), launcherStyle()));
            if (path && !platform::fileExists(*path))
                addAt(Severity::warning, definition(section::application, key::pairProduct), pair.origin,
                      "no file at " + toUtf8(*path) + ": a 64-bit runtime cannot be handed over",
                      "ship the 64-bit launcher there, or correct the path");
        }
    }

    // "C:Acme64.exe" names the folder current on drive C:, which the launcher never reads from.
    void checkNotDriveRelative(const char16_t* sectionName, const char16_t* keyName, const char* whatTheLauncherDoes) {
        const Value file = value(sectionName, keyName);
        if (isDriveRelative(file.text, launcherStyle()))
            addAt(Severity::error, definition(sectionName, keyName), file.origin,
                  toUtf8(file.text) +
                      " names a drive but not its root folder, so it depends on the folder current "
                      "on that drive: the launcher " +
                      whatTheLauncherDoes,
                  "write the file's name relative to the launcher's folder (" + toUtf8(file.text.substr(2)) +
                      "), or a full path");
    }

    void add(Severity severity, std::string file, std::size_t line, WideString sectionName, WideString keyName,
             std::string problem, std::string fix) {
        findings_.push_back(Finding{severity, std::move(file), line, std::move(sectionName), std::move(keyName),
                                    std::move(problem), std::move(fix)});
    }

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

} // namespace

Findings checkConfiguration(const CheckInput& input) { return Checker(input).run(); }

} // namespace vesk::pack
