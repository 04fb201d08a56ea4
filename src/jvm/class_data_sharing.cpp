/*
 * Decides class data sharing for a launch from what the launch found, without touching the disk.
 * sharingModeFor picks the mode from the runtime's version, conflictingOption screens the options,
 * and archiveKey hashes everything the archive depends on into its name. planCache reads a listing
 * of the cache folder under that mode and key and yields a plan, which sharingOptions turns into
 * VM options; the renames, removals and failure counts are left to the caller. cacheFileName and
 * parseCacheFileName must stay each other's inverse for every file kind, or the launch would
 * remove its own archives.
 */
#include "jvm/class_data_sharing.h"

#include <algorithm>

namespace vesk {

namespace {

// Feature releases, as featureRelease returns them, at which the two sharing modes begin.
constexpr std::int32_t firstArchivingRelease = 13;
constexpr std::int32_t firstAutoCreateRelease = 19;
// A 64-bit value written as hex takes 16 digits.
constexpr std::size_t keyDigits = 16;

// Options that already decide about sharing: the vendor's choice stands.
constexpr const char16_t* sharingNames[] = {
    u"-Xshare",
    u"SharedArchiveFile",
    u"ArchiveClassesAtExit",
    u"AutoCreateSharedArchive",
    u"DumpLoadedClassList",
    u"SharedClassListFile",
};

// Options with which the VM (measured on 17) fails to start, or fails as it ends and writes the
// archive, when an archive is to be written; and options from files the launcher does not read.
constexpr const char16_t* unshareablePrefixes[] = {
    u"-Xbootclasspath",
    u"--patch-module",
    u"--limit-modules",
    u"--upgrade-module-path",
    u"-XX:-UseCompressedClassPointers",
    u"-XX:ObjectAlignmentInBytes",
    u"-XX:VMOptionsFile",
    u"-XX:Flags",
};

// Only lower-case digits pass, so a key or fingerprint written in upper case is not one of the
// application's files.
bool isHexKey(WideView text) {
    return text.size() == keyDigits && std::all_of(text.begin(), text.end(), [](char16_t c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Exactly 16 hex digits make exactly 64 bits, so the shifts never lose a digit.
std::optional<std::uint64_t> hexNumber(WideView text) {
    if (!isHexKey(text))
        return std::nullopt;
    std::uint64_t number = 0;
    for (char16_t c : text)
        number = number << 4 | static_cast<std::uint64_t>(c <= u'9' ? c - u'0' : c - u'a' + 10);
    return number;
}

// Nineteen decimal digits stay below 2^64 (at most about 9.99e18), so the sum cannot wrap.
std::optional<std::uint64_t> decimalNumber(WideView text) {
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    return number;
}

// A name the file system takes as one component: no separators, no characters Windows refuses,
// no control characters, no blanks or dots at its end (Windows drops them), not "." or "..".
WideString componentName(WideView text) {
    // Characters below 0x20 are dropped as well, so a name made only of them becomes empty.
    static constexpr WideView forbidden = u"\\?\"|><:/*";
    WideString name;
    for (char16_t c : text)
        if (c >= 0x20 && forbidden.find(c) == WideView::npos)
            name += c;
    // " My App. " becomes "My App", and "." or ".." become empty, which callers replace.
    while (!name.empty() && (name.back() == u' ' || name.back() == u'.'))
        name.pop_back();
    while (!name.empty() && name.front() == u' ')
        name.erase(0, 1);
    return name;
}

// Digits fill from the right, so 255 gives "00000000000000ff", the width parseCacheFileName
// requires.
WideString hexText(std::uint64_t value) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    WideString text(keyDigits, u'0');
    for (std::size_t i = keyDigits; i-- > 0; value >>= 4)
        text[i] = digits[value & 0xf];
    return text;
}

// Size and last write time, so replacing a file changes any key built from its stamp.
void appendStamp(std::string& text, const platform::FileStamp& stamp) {
    text += stamp.exists ? std::to_string(stamp.size) + " " + std::to_string(stamp.lastWrite) : std::string("missing");
}

} // namespace

// A version starting with 1 uses its second number.
std::int32_t featureRelease(const JavaVersion& version) {
    if (version.count == 0)
        return 0;
    return version.numbers[0] == 1 ? version.numbers[1] : version.numbers[0];
}

// For example 11 gives none with a reason, 17 archiveAtExit and 21 autoCreate.
SharingMode sharingModeFor(const JavaVersion& version, WideString& reason) {
    const std::int32_t release = featureRelease(version);
    if (release == 0) {
        reason = u"the runtime's version is not known";
        return SharingMode::none;
    }
    if (release < firstArchivingRelease) {
        reason =
            u"Java " + decimalText(release) + u" keeps no archive of an application's classes (Java 13 and later do)";
        return SharingMode::none;
    }
    return release < firstAutoCreateRelease ? SharingMode::archiveAtExit : SharingMode::autoCreate;
}

WideString conflictingOption(const StringList& options) {
    for (const WideString& option : options) {
        // -X and -XX options only: a system property may hold any text.
        if (option.starts_with(u"-X"))
            for (const char16_t* name : sharingNames)
                if (option.find(name) != WideString::npos)
                    return option;
        for (const char16_t* prefix : unshareablePrefixes)
            if (option.starts_with(prefix))
                return option;
    }
    return {};
}

// Runs of blanks and tabs separate options; leading, trailing or repeated ones yield no empty
// option.
WideString conflictingOptionIn(const WideString& text) {
    StringList options;
    std::size_t start = 0;
    while (start < text.size()) {
        if (isSpaceOrTab(text[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && !isSpaceOrTab(text[end]))
            ++end;
        options.push_back(text.substr(start, end - start));
        start = end;
    }
    return conflictingOption(options);
}

// "C:\jdk\bin\server\jvm.dll" gives "C:\jdk\bin\server\classes.jsa"; a bare file name gives
// "classes.jsa".
WideString baseArchiveOf(const WideString& jvmLibrary, PathStyle style) {
    const std::size_t separator = jvmLibrary.rfind(separatorOf(style));
    return (separator == WideString::npos ? WideString() : jvmLibrary.substr(0, separator + 1)) + u"classes.jsa";
}

WideString runtimeFolderOf(const WideString& jvmLibrary, PathStyle style) {
    std::size_t end = jvmLibrary.size();
    // Climbs three separators: "C:\jdk\bin\server\jvm.dll" drops "jvm.dll", "server" and "bin" and
    // gives "C:\jdk\".
    for (int level = 0; level < 3; ++level) {
        if (end == 0)
            return {};
        const std::size_t separator = jvmLibrary.rfind(separatorOf(style), end - 1);
        if (separator == WideString::npos)
            return {};
        end = separator;
    }
    return jvmLibrary.substr(0, end + 1);
}

// "C:\apps\Tool.exe" gives "Tool"; a leading dot, as in ".tool", is kept, since dot 0 is not an
// extension.
WideString archiveApplicationName(const WideString& executable, PathStyle style) {
    const std::size_t separator = executable.rfind(separatorOf(style));
    WideString name = separator == WideString::npos ? executable : executable.substr(separator + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot != WideString::npos && dot > 0)
        name.erase(dot);
    name = componentName(name);
    return name.empty() ? WideString(u"application") : name;
}

WideString archiveFolder(const WideString& cacheRoot, const WideString& productName, const WideString& productCode,
                         const WideString& executable, PathStyle style) {
    const char16_t separator = separatorOf(style);
    WideString product = componentName(productName);
    if (product.empty())
        product = archiveApplicationName(executable, style);
    const WideString code = componentName(productCode);
    // For example root "C:\cache\", product "My App" and no code give "C:\cache\My App\".
    WideString folder = cacheRoot + product + separator;
    if (!code.empty())
        folder += code + separator;
    return folder;
}

std::uint64_t fnv1a64(std::string_view bytes) {
    // The 64-bit FNV offset basis and prime; changing either renames every existing archive.
    std::uint64_t hash = 14695981039346656037u;
    for (char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211u;
    }
    return hash;
}

std::uint64_t archiveFingerprint(std::string_view headerPage, std::uint64_t size) {
    // The size joins the first page, so a file cut short or extended after its header page no
    // longer matches its name.
    return fnv1a64(std::string(headerPage.substr(0, fingerprintedBytes)) + "\n" + std::to_string(size));
}

// One line per input in a fixed order, in UTF-8, so reordering options or class path entries also
// yields a new key.
WideString archiveKey(const ArchiveKeyInputs& inputs) {
    std::string text = "runtime " + toUtf8(inputs.runtimeFolder) + "\nversion " + toUtf8(inputs.version) +
                       "\nlibrary " + toUtf8(inputs.jvmLibrary) + " ";
    appendStamp(text, inputs.jvmLibraryStamp);
    text += "\nbase ";
    appendStamp(text, inputs.baseArchiveStamp);
    for (const WideString& option : inputs.vmOptions)
        text += "\noption " + toUtf8(option);
    for (const auto& [entry, stamp] : inputs.classPath) {
        text += "\nclass path " + toUtf8(entry) + " ";
        appendStamp(text, stamp);
    }
    return hexText(fnv1a64(text));
}

// With application "Tool": "Tool-<key>.jsa" is an archive, "Tool-<key>-00000000000000ff.jsa" a
// checked archive numbered 255, "Tool-<key>-4242.part" a partial of process 4242,
// "Tool-<key>.failed" the failures file; anything else is nothing.
std::optional<CacheFileName> parseCacheFileName(WideView name, WideView application) {
    if (application.empty() || name.size() <= application.size() + 1 || !name.starts_with(application) ||
        name[application.size()] != u'-')
        return std::nullopt;
    WideView rest = name.substr(application.size() + 1);
    CacheFileName parsed{CacheFileKind::archive, WideString(application), {}, 0};
    if (rest.size() < keyDigits || !isHexKey(rest.substr(0, keyDigits)))
        return std::nullopt;
    parsed.key = WideString(rest.substr(0, keyDigits));
    rest.remove_prefix(keyDigits);
    if (rest == u".jsa")
        return parsed;
    if (rest == u".failed") {
        parsed.kind = CacheFileKind::failures;
        return parsed;
    }
    if (rest.empty() || rest.front() != u'-')
        return std::nullopt;
    rest.remove_prefix(1);
    const bool archive = rest.ends_with(u".jsa");
    if (!archive && !rest.ends_with(u".part"))
        return std::nullopt;
    // Strips ".jsa" (4) or ".part" (5); a checked archive's number is 16 hex digits, a partial's
    // decimal.
    const WideView number = rest.substr(0, rest.size() - (archive ? 4 : 5));
    const std::optional<std::uint64_t> value = archive ? hexNumber(number) : decimalNumber(number);
    if (!value)
        return std::nullopt;
    parsed.kind = archive ? CacheFileKind::checkedArchive : CacheFileKind::partial;
    parsed.number = *value;
    return parsed;
}

WideString cacheFileName(const CacheFileName& name) {
    const WideString stem = name.application + u"-" + name.key;
    switch (name.kind) {
    case CacheFileKind::archive:
        return stem + u".jsa";
    case CacheFileKind::checkedArchive:
        return stem + u"-" + hexText(name.number) + u".jsa";
    case CacheFileKind::partial:
        // Process ids are 32-bit, so the signed cast keeps them intact.
        return stem + u"-" + decimalText(static_cast<std::int64_t>(name.number)) + u".part";
    case CacheFileKind::failures:
        return stem + u".failed";
    }
    return stem;
}

// Files of other applications are left alone; those of this application with another key are
// removed, and of this key at most one archive is kept. A finished partial is promoted only when
// no valid archive exists.
CachePlan planCache(SharingMode mode, WideView application, WideView key, std::uint32_t processId,
                    const std::vector<CacheFile>& files) {
    CachePlan plan;
    if (mode == SharingMode::none)
        return plan;
    const bool atExit = mode == SharingMode::archiveAtExit;
    const CacheFile* existing = nullptr;
    const CacheFile* failures = nullptr;
    std::vector<const CacheFile*> finished;
    for (const CacheFile& file : files) {
        const std::optional<CacheFileName> name = parseCacheFileName(file.name, application);
        if (!name)
            continue;
        const bool partial = name->kind == CacheFileKind::partial;
        // A writer still at work keeps its file, unless its process id has clearly been reused.
        const bool beingWritten = partial && file.writerRunning && file.ageSeconds < partialArchiveLifetimeSeconds;
        // Also removed when the other key's writer is alive but past the lifetime.
        if (name->key != key) {
            if (!beingWritten) // made for another runtime, class path or options: at most one is kept
                plan.remove.push_back(file.name);
            continue;
        }
        switch (name->kind) {
        case CacheFileKind::failures:
            failures = &file;
            break;
        case CacheFileKind::archive:
            // The VM would neither map a file without an archive's header nor replace it.
            if (!atExit && file.archiveMagic && !existing)
                existing = &file;
            else
                plan.remove.push_back(file.name);
            break;
        case CacheFileKind::checkedArchive:
            // The fingerprint in the name must match the file's own, its length must be at least
            // one header page, and only the first such file counts.
            if (atExit && file.archiveMagic && file.fingerprint == name->number && file.size >= smallestArchive &&
                !existing)
                existing = &file;
            else // cut short, overwritten, brought from elsewhere, or a second copy
                plan.remove.push_back(file.name);
            break;
        case CacheFileKind::partial:
            if (beingWritten)
                break;
            if (file.writerRunning) { // a long-dead writer whose id another process now has
                plan.remove.push_back(file.name);
                break;
            }
            // The VM writes the header last, so a writer that has ended left either the whole
            // archive or a file without its header.
            if (atExit && file.archiveMagic && file.size >= smallestArchive) {
                finished.push_back(&file);
                break;
            }
            // An empty partial counts failedAttemptLimit at once, so one VM that never started
            // stops further writes for this key.
            plan.remove.push_back(file.name);
            // Still empty: the VM given the option never started. Anything else: it ended
            // without writing (killed, crashed, or the write failed).
            if (atExit)
                plan.newFailures += file.size == 0 ? failedAttemptLimit : 1;
            break;
        }
    }
    if (!existing && !finished.empty()) {
        const auto newest =
            std::min_element(finished.begin(), finished.end(), [](const CacheFile* a, const CacheFile* b) {
                // Smallest age is newest; on equal age the larger file wins.
                return a->ageSeconds != b->ageSeconds ? a->ageSeconds < b->ageSeconds : a->size > b->size;
            });
        plan.promote = (*newest)->name;
        // The promoted file keeps its measured fingerprint in its new name, so the next launch
        // accepts it as a checked archive.
        plan.use = cacheFileName(
            {CacheFileKind::checkedArchive, WideString(application), WideString(key), (*newest)->fingerprint});
        for (const CacheFile* file : finished)
            if (file != *newest)
                plan.remove.push_back(file->name);
    } else {
        for (const CacheFile* file : finished)
            plan.remove.push_back(file->name);
        if (existing)
            plan.use = existing->name;
    }
    // A usable archive ends the count: the failures file goes and nothing is added.
    if (!plan.use.empty()) {
        if (failures)
            plan.remove.push_back(failures->name);
        plan.newFailures = 0;
        return plan;
    }
    // autoCreate names the archive even when none exists; the VM makes it there.
    if (!atExit) {
        plan.use = cacheFileName({CacheFileKind::archive, WideString(application), WideString(key), 0});
        return plan;
    }
    // The failures file holds one byte per attempt, so its size is the count: two earlier bytes
    // plus one broken partial reach 3 and stop writing.
    const std::uint64_t failed = (failures ? failures->size : 0) + plan.newFailures;
    if (failed >= failedAttemptLimit) {
        plan.reason = u"earlier launches given -XX:ArchiveClassesAtExit for this runtime, class path and options left "
                      u"no archive (counted in " +
                      cacheFileName({CacheFileKind::failures, WideString(application), WideString(key), 0}) +
                      u"): no more are written for them";
        return plan;
    }
    // Named with this process's id, so concurrent launches write separate partials.
    plan.write = cacheFileName({CacheFileKind::partial, WideString(application), WideString(key), processId});
    return plan;
}

StringList sharingOptions(SharingMode mode, const CachePlan& plan, const WideString& folder) {
    // autoCreate's plan always names an archive, so this is its only result apart from none.
    if (mode == SharingMode::autoCreate && !plan.use.empty())
        return {quietSharingOption, u"-XX:+AutoCreateSharedArchive", u"-XX:SharedArchiveFile=" + folder + plan.use};
    if (mode != SharingMode::archiveAtExit)
        return {};
    if (!plan.use.empty())
        return {quietSharingOption, u"-XX:SharedArchiveFile=" + folder + plan.use};
    if (!plan.write.empty())
        return {quietSharingOption, u"-XX:ArchiveClassesAtExit=" + folder + plan.write};
    return {};
}

} // namespace vesk
