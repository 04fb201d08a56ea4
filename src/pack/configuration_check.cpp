/*
 * Checks a launcher configuration. checkConfiguration builds a CheckSession, opens it, runs the
 * check passes in a fixed order and returns the findings in the order the passes add them. open
 * reads the INI file before the built-in block, because unlocking the block needs the INI's
 * Upgrade Code. Only after both are read is the shared value store made, and valueOf asks it for
 * every setting that is not INI-only. Each finding carries a file, section, key and line, located
 * through whereFrom and lineOfIniKey. The helpers at the top find launcher paths below the
 * application folder without regard to case, as a Windows launcher would, even on a file system
 * that tells case apart.
 */
#include "pack/configuration_check.h"

#include "config/built_in_block.h"
#include "config/settings_model.h"
#include "config/split_text.h"
#include "pack/block_findings.h"
#include "pack/check_session.h"
#include "pack/name_suggestion.h"
#include "pack/settings_block.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/profile.h"

#include <algorithm>

namespace vesk::pack {

namespace {

// An upper bound on the bytes taken from the INI file by readFileStart.
constexpr std::size_t iniFileLimit = 16 * 1024 * 1024;

// Only an RCDATA resource with the numeric id kBlockSettingsResource counts; a text name never
// matches, even when its id field holds the same number.
bool holdsBlock(const ResourceTree& tree) {
    return std::any_of(tree.resources.begin(), tree.resources.end(), [](const Resource& resource) {
        return resource.type == ResourceName{resource_type::rcdata, {}} && !resource.name.isText() &&
               resource.name.id == kBlockSettingsResource;
    });
}

// "*" and "?" as a Windows launcher's file search reads them, letters matched without regard
// to case.
bool matchesNoCase(WideView pattern, WideView name) {
    // Greedy matching with backtracking. starP remembers the last "*" and starN the name position
    // it was tried at; on a mismatch the star absorbs one more character. Trace of "a*.JAR"
    // against "a.b.jar": "a" matches, "*" is noted, "." matches but "J" fails on "b", so the star
    // takes ".", then "b", and ".JAR" matches ".jar".
    std::size_t p = 0, n = 0, starP = WideString::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != WideString::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "x*" matches "x".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// The entries of `folder` whose names match `pattern` without regard to case; the exact name
// first when it is there, as a file system that tells case apart may hold both.
StringList entriesNoCase(const WideString& folder, const WideString& pattern) {
    StringList found;
    // Without a wildcard, an entry with exactly that name is returned alone, and the folder is not
    // listed.
    const bool wildcard = pattern.find_first_of(u"*?") != WideString::npos;
    if (!wildcard && platform::fileExists(folder + u"/" + pattern))
        return {pattern};
    // Otherwise every entry is listed, "." and ".." skipped. A plain name is compared without
    // case, so "Lib" finds both "lib" and "LIB".
    for (const WideString& name : platform::findFiles(folder + u"/*"))
        if (name != u"." && name != u".." &&
            (wildcard ? matchesNoCase(pattern, name) : platform::compareNoCase(name, pattern) == 0))
            found.push_back(name);
    return found;
}

// Each folder below `base` found without regard to case, then the last component's matches:
// full paths of this machine.
StringList resolveNoCase(const WideString& base, WideView relative) {
    // Empty and "." pieces are dropped, so "a//./b" gives the parts a and b.
    std::vector<WideString> parts;
    for (const WideString& part : splitText(WideString(relative), u"/"))
        if (!part.empty() && part != u".")
            parts.push_back(part);
    // Nothing left to resolve: the base itself, if it exists.
    if (parts.empty())
        return platform::fileExists(base) ? StringList{base} : StringList{};
    WideString folder = base;
    // Every part but the last must resolve to one folder. The first match is taken, which is the
    // exact name when it is present. ".." is appended as written.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == u"..") {
            folder += u"/..";
            continue;
        }
        const StringList found = entriesNoCase(folder, parts[i]);
        // A folder that cannot be found ends the search with no paths.
        if (found.empty())
            return {};
        folder += u"/" + found.front();
    }
    StringList paths;
    // The last part may be a wildcard and yield several full paths.
    for (const WideString& name : entriesNoCase(folder, parts.back()))
        paths.push_back(folder + u"/" + name);
    return paths;
}

// `path` begins with `folder`. A relative class path piece is glued to the folder as written:
// "lib\x.jar" names "<folder>lib/x.jar", beside the folder, so the search then starts from its
// parent.
StringList resolveBelow(const WideString& folder, const WideString& path) {
    // Example: folder "/opt/app" and path "/opt/applib/x.jar". rest is "lib/x.jar", the folder's
    // last slash is at 4, rest becomes "/applib/x.jar", and the search starts from "/opt".
    WideString base = folder;
    WideString rest = path.substr(folder.size());
    if (!rest.empty() && rest.front() != u'/') {
        const std::size_t slash = base.rfind(u'/');
        // A folder with no slash has no parent to start from, so only the exact path is tried.
        if (slash == WideString::npos)
            return platform::fileExists(path) ? StringList{path} : StringList{};
        rest = base.substr(slash) + rest;
        base = slash == 0 ? WideString(u"/") : base.substr(0, slash);
    }
    return resolveNoCase(base, rest);
}

} // namespace

// Wraps the UTF-8 form of the text in double quotes for finding messages.
std::string quoted(WideView text) { return "\"" + toUtf8(text) + "\""; }

bool isOneOfNoCase(const WideString& value, std::initializer_list<const char16_t*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char16_t* word) { return platform::compareNoCase(value, word) == 0; });
}

// Compared without regard to case, so "off" and "FALSE" count. Any other text, the empty one
// included, does not.
bool meansOff(const WideString& value) { return isOneOfNoCase(value, {u"No", u"False", u"Off", u"0"}); }

// --- reading ----------------------------------------------------------------------------------

void CheckSession::open() {
    // readBlock asks iniValue for the Upgrade Code, which needs iniExists_ from readIni. At that
    // point no store exists yet, so that one value is read through readProfileString.
    readIni();
    readBlock();
    // One reader for every value, as the launch has: it lists the INI file's sections and keys
    // once, where a reader per value would list them again for each.
    if (iniExists_)
        store_.emplace(input_.iniPath, blockReadable_ ? blockText_ : WideString());
}

void CheckSession::readIni() {
    // No INI path: no finding is added and iniExists_ is left as it was.
    if (input_.iniPath.empty())
        return;
    const std::optional<std::string> bytes = platform::readFileStart(input_.iniPath, iniFileLimit);
    // The file counts only when its bytes were read and it also exists as a file.
    iniExists_ = bytes.has_value() && platform::fileExists(input_.iniPath);
    if (!iniExists_) {
        add(Severity::error, input_.iniName, 0, {}, {},
            "no such file: the launcher reads it beside the executable, and without it reads every value as empty "
            "(and cannot unlock a built-in block)",
            "create it with at least [Product Information] and [Java Runtime Environment]");
        return;
    }
    // The sections and keys with their line numbers, used by lineOfIniKey and lockedBlock.
    ini_ = listIniText(*bytes);
}

WideString CheckSession::iniValue(const WideString& section, const WideString& key) const {
    // Without the INI file every value reads as empty, as it does for the launcher.
    if (!iniExists_)
        return {};
    // Through the one reader once it is made: a section the file does not hold costs no read.
    return store_ ? store_->iniFile().getValue(section, key)
                  : platform::readProfileString(input_.iniPath, section, key);
}

void CheckSession::readBlock() {
    // Read up front for both branches. With --settings text it only decides whether to report the
    // block as locked.
    const WideString upgradeCode = iniValue(section::productInformation, key::upgradeCode);
    // The --settings text is parsed as the block itself, with nothing to decipher. The locked
    // warning needs an INI file that lacks the code; without an INI file this branch adds no such
    // finding.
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
    // No resources or no block: blockReadable_ stays false and no block findings are made.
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
    // The Upgrade Code is converted with toAnsi before it is used to decipher the block.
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

// No Upgrade Code: a "Product Information" section under another name is the likely cause.
void CheckSession::lockedBlock(const std::string& problem) {
    std::string fix = "add Upgrade Code to [Product Information]";
    std::size_t line = 0;
    bool hasSection = false;
    const std::vector<WideString> expected{section::productInformation};
    // There is no break here, so when [Product Information] appears more than once the last one's
    // line is used.
    for (const IniSectionLines& section : ini_) {
        if (equalsAsciiNoCase(section.name, section::productInformation)) {
            hasSection = true;
            line = section.line;
        }
    }
    // Only when the section is missing: the first section whose name is close to it, and is not
    // itself a known section, gets a rename fix.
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

bool CheckSession::blockLocked() const {
    // True only for an executable's block, not --settings text, that readBlock could not unlock.
    return !input_.settingsText && input_.resources && holdsBlock(*input_.resources) && !blockReadable_;
}

// --- the lookup -------------------------------------------------------------------------------

CheckSession::Value CheckSession::valueOf(const SettingDefinition& setting) const {
    // INI-only settings ignore the block. An empty value gets origin none.
    if (setting.source == SettingSource::iniOnly) {
        WideString text = iniValue(setting.section, setting.key);
        const SettingOrigin origin = text.empty() ? SettingOrigin::none : SettingOrigin::iniFile;
        return {std::move(text), origin};
    }
    // Without an INI file only the block is read, and an empty block value counts as no value.
    if (!iniExists_) {
        const BlockPair* found = blockReadable_ ? findBlockPair(block_, setting.section, setting.key) : nullptr;
        if (!found || found->value.empty())
            return {};
        return {found->value, SettingOrigin::builtIn};
    }
    // With an INI file, open has made store_, so valueOf must not run before open.
    const SettingValue found = store_->lookup(setting.section, setting.key);
    return {found.value, found.origin};
}

CheckSession::Value CheckSession::value(const char16_t* sectionName, const char16_t* keyName) const {
    // The pair must name a defined setting, since findSetting's result is dereferenced as it is.
    return valueOf(*findSetting(sectionName, keyName));
}

const SettingDefinition& CheckSession::definition(const char16_t* sectionName, const char16_t* keyName) const {
    return *findSetting(sectionName, keyName);
}

// The first section with the name decides. If it lacks the key, the answer is 0 and later sections
// of the same name are not searched.
std::size_t CheckSession::lineOfIniKey(WideView sectionName, WideView keyName) const {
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

std::pair<std::string, std::size_t> CheckSession::whereFrom(const SettingDefinition& setting,
                                                            SettingOrigin origin) const {
    switch (origin) {
    case SettingOrigin::builtIn: {
        const BlockPair* pair = findBlockPair(block_, setting.section, setting.key);
        return {blockName_, pair ? pair->line : 0};
    }
    // The value comes from the INI's append section, "<section>+".
    case SettingOrigin::appendSection:
        return {input_.iniName, lineOfIniKey(WideString(setting.section) + u"+", setting.key)};
    // The value is spread over two sources, so no single line is given.
    case SettingOrigin::builtInAndAppendSection:
        return {blockName_ + " and " + input_.iniName, 0};
    case SettingOrigin::iniFile:
    case SettingOrigin::none:
        break;
    }
    // The INI's own key line, under the block's name when there is no INI name.
    return {input_.iniName.empty() ? blockName_ : input_.iniName, lineOfIniKey(setting.section, setting.key)};
}

void CheckSession::add(Severity severity, std::string file, std::size_t line, WideString sectionName,
                       WideString keyName, std::string problem, std::string fix) {
    findings_.push_back(Finding{severity, std::move(file), line, std::move(sectionName), std::move(keyName),
                                std::move(problem), std::move(fix)});
}

void CheckSession::addAt(Severity severity, const SettingDefinition& setting, SettingOrigin origin, std::string problem,
                         std::string fix) {
    const auto [file, line] = whereFrom(setting, origin);
    add(severity, file, line, setting.section, setting.key, std::move(problem), std::move(fix));
}

// Section and key are compared without regard to case, across findings of every severity.
bool CheckSession::hasFindingAt(WideView sectionName, WideView keyName) const {
    return std::any_of(findings_.begin(), findings_.end(), [&](const Finding& finding) {
        return equalsAsciiNoCase(finding.section, sectionName) && equalsAsciiNoCase(finding.key, keyName);
    });
}

// --- the launcher's folder --------------------------------------------------------------------

bool CheckSession::folderKnown() const {
    // Paths can be checked only when the launcher's path style is native here or Windows.
    return !input_.applicationFolder.empty() &&
           (launcherStyle() == nativePathStyle || launcherStyle() == PathStyle::windows);
}

std::optional<WideString> CheckSession::localPath(const WideString& launcherPath) const {
    if (launcherStyle() == nativePathStyle)
        return launcherPath;
    const WideString& folder = input_.applicationFolder;
    // Only a Windows path below the application folder maps here. "<folder>lib\a.jar" becomes
    // "<folder>lib/a.jar", and any other path cannot be checked.
    if (launcherStyle() == PathStyle::windows && launcherPath.starts_with(folder))
        return folder + replaceAll(launcherPath.substr(folder.size()), u'\\', u'/');
    return std::nullopt;
}

std::optional<WideString> CheckSession::existingFile(const WideString& launcherPath) const {
    const std::optional<WideString> path = localPath(launcherPath);
    if (!path)
        return std::nullopt;
    // Lookup without case applies only below the application folder. Anything else needs an exact
    // fileExists.
    if (!matchesWithoutCase() || !path->starts_with(input_.applicationFolder)) {
        if (!platform::fileExists(*path))
            return std::nullopt;
        return path;
    }
    // A trailing slash marks a folder and is put back on the found path.
    const bool folder = path->ends_with(u"/");
    const StringList found = resolveBelow(input_.applicationFolder, *path);
    if (found.empty())
        return std::nullopt;
    return folder ? found.front() + u"/" : found.front();
}

StringList CheckSession::matchingFiles(const WideString& launcherPattern) const {
    const std::optional<WideString> pattern = localPath(launcherPattern);
    if (!pattern)
        return {};
    if (matchesWithoutCase() && pattern->starts_with(input_.applicationFolder))
        return resolveBelow(input_.applicationFolder, *pattern);
    // findFiles yields bare names, so the pattern's folder part, up to its last separator, is put
    // in front of each. A native Windows style counts both slashes.
    const std::size_t slash = pattern->find_last_of(nativePathStyle == PathStyle::windows ? u"\\/" : u"/");
    const WideString folder = slash == WideString::npos ? WideString() : pattern->substr(0, slash + 1);
    StringList paths;
    for (const WideString& name : platform::findFiles(*pattern))
        paths.push_back(folder + name);
    return paths;
}

Findings checkConfiguration(const CheckInput& input) {
    CheckSession session(input);
    // open must come first: the passes read values through the session's INI data, block and
    // store.
    session.open();
    checkIniNames(session);
    checkValues(session);
    checkMainAndClassPath(session);
    checkMainClassInFiles(session);
    checkRuntimeSearch(session);
    checkClassDataSharing(session);
    checkSharingWithClassFolders(session);
    checkFiles(session);
    return session.takeFindings();
}

} // namespace vesk::pack
