#include "jvm/archive_cache.h"

#include "jvm/class_data_sharing.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/instance_objects.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/user_cache.h"
#include "runtime/modern_runtimes.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

#include <algorithm>
#include <limits>

namespace vesk {

namespace {

// The VM that cannot write its archive as it ends, ends with an error of its own in place of
// the application's exit code: it writes only where there is room for the largest archives.
constexpr std::uint64_t freeSpaceNeeded = 256u * 1024 * 1024;

// The variables whose options the VM reads itself, besides those the launcher gives it.
constexpr const char16_t* optionVariables[] = {u"JAVA_TOOL_OPTIONS", u"_JAVA_OPTIONS"};

void traced(std::initializer_list<WideView> pieces) {
    if (!trace::enabled())
        return;
    WideString text = u"class data sharing: ";
    for (WideView piece : pieces)
        text += piece;
    trace::line({text});
}

void nothingAdded(WideView reason) { traced({u"nothing added: ", reason}); }

// The version of the runtime whose library is loaded: its release file says it for the folder
// itself; discovery's version (a registry key's name) stands in where the file gives none.
JavaVersion runtimeVersion(const LaunchContext& context, const WideString& runtimeFolder, WideString& origin) {
    if (!runtimeFolder.empty())
        if (const std::optional<JavaVersion> version = readReleaseFile(runtimeFolder).version) {
            origin = u"from its release file";
            return *version;
        }
    origin = u"as the runtime search found it";
    return context.vm.foundVersion;
}

StringList entriesOf(const WideString& classPath, char16_t separator) {
    StringList entries;
    std::size_t start = 0;
    while (start <= classPath.size()) {
        std::size_t end = classPath.find(separator, start);
        if (end == WideString::npos)
            end = classPath.size();
        if (end > start)
            entries.push_back(classPath.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// What the VM's options and the class path give the archive's key; false (after the trace says
// why) when they rule an archive out.
bool gatherKey(const LaunchContext& context, const WideString& classPath, ArchiveKeyInputs& key) {
    StringList options;
    for (const std::string& option : context.vm.jvmOptions)
        options.push_back(platform::fromAnsi(option));
    WideString conflict = conflictingOption(options);
    WideString source = u"the VM parameters";
    for (const char16_t* variable : optionVariables) {
        const WideString value = platform::environmentVariable(variable);
        if (value.empty())
            continue;
        if (conflict.empty()) {
            conflict = conflictingOptionIn(value);
            source = variable;
        }
        key.vmOptions.push_back(WideString(variable) + u"=" + value);
    }
    if (!conflict.empty()) {
        nothingAdded(source + u" name " + conflict +
                     u", which decides about sharing already or keeps the VM from keeping an archive");
        return false;
    }
    for (const WideString& option : options)
        if (!option.starts_with(u"-Djava.class.path="))
            key.vmOptions.push_back(option);
    for (WideString& entry : entriesOf(classPath, listSeparatorOf(launcherPathStyle(context)))) {
        const platform::FileStamp stamp = platform::fileStamp(entry);
        if (stamp.directory) {
            nothingAdded(u"the class path holds the folder " + entry +
                         u", and the VM ends with an error when it archives a class from a folder");
            return false;
        }
        key.classPath.emplace_back(std::move(entry), stamp);
    }
    return true;
}

// The cache root is made when missing; the folders named after the product must be the user's own.
bool makeArchiveFolder(const WideString& root, const WideString& folder, PathStyle style, WideString& reason) {
    WideString ignored;
    platform::makeOwnFolder(root.substr(0, root.size() - 1), ignored);
    for (std::size_t end = folder.find(separatorOf(style), root.size()); end != WideString::npos;
         end = folder.find(separatorOf(style), end + 1))
        if (!platform::makeOwnFolder(folder.substr(0, end), reason))
            return false;
    return true;
}

std::vector<CacheFile> readArchiveFolder(const WideString& folder, const WideString& application) {
    std::vector<CacheFile> files;
    const std::uint32_t self = platform::currentProcessId();
    for (const platform::FolderFile& found : platform::listFolderFiles(folder)) {
        const std::optional<CacheFileName> name = parseCacheFileName(found.name, application);
        if (!name)
            continue;
        CacheFile file{found.name, found.size, found.ageSeconds, false, 0, false};
        if (name->kind != CacheFileKind::failures && found.size >= dynamicArchiveMagic.size()) {
            const std::optional<std::string> start = platform::readFileStart(folder + found.name, fingerprintedBytes);
            file.archiveMagic = start && start->starts_with(dynamicArchiveMagic);
            file.fingerprint = start ? archiveFingerprint(*start, found.size) : 0;
        }
        // This process's own id on a partial file: a process before it had the id and has ended.
        if (name->kind == CacheFileKind::partial)
            file.writerRunning = name->number != self && name->number <= std::numeric_limits<std::uint32_t>::max() &&
                                 platform::processMayBeRunning(static_cast<std::uint32_t>(name->number));
        files.push_back(std::move(file));
    }
    return files;
}

// Carries out the plan's changes of the folder: stale and broken files removed, a finished
// archive renamed into place, failed attempts counted. False (after the trace says why) when the
// archive to be mapped did not reach its place.
bool tidyArchiveFolder(const WideString& folder, const WideString& failures, const CachePlan& plan) {
    for (const WideString& name : plan.remove)
        traced({platform::removeFile(folder + name) ? u"removed " : u"could not remove ", folder, name});
    if (plan.newFailures > 0) { // one byte an attempt: the file's size is the count
        platform::AppendingFile::open(failures).write(std::string(plan.newFailures, '.'));
        traced({u"an earlier launch left no archive: counted in ", failures});
    }
    if (plan.promote.empty())
        return true;
    if (!platform::replaceFile(folder + plan.promote, folder + plan.use)) {
        nothingAdded(u"the finished archive " + folder + plan.promote + u" could not be renamed to " + plan.use);
        return false;
    }
    traced({u"renamed the finished archive ", folder, plan.promote, u" to ", plan.use});
    return true;
}

// Where the VM is to write an archive as it ends, whether it can: a VM that cannot ends with an
// error of its own in place of the application's exit code. `ownPartial` names this process's
// partial archive: made here, where the VM writes; or a trial file, removed again.
bool readyToWrite(const WideString& folder, const WideString& ownPartial, SharingMode mode, const CachePlan& plan,
                  WideString& written) {
    const bool vmWrites =
        !plan.write.empty() || (mode == SharingMode::autoCreate && !platform::fileExists(folder + plan.use));
    if (!vmWrites)
        return true;
    if (platform::freeDiskSpace(folder) < freeSpaceNeeded) {
        nothingAdded(u"less than 256 MB free for the archive on the disk of " + folder);
        return false;
    }
    if (!platform::createNewFile(ownPartial)) {
        nothingAdded(u"no new file can be made in " + folder);
        return false;
    }
    if (plan.write.empty())
        platform::removeFile(ownPartial);
    else
        written = ownPartial;
    return true;
}

// The folder of the application's archives and the files of this application in it: made when
// missing (unless the launch is only explained); false (after the trace says why) without one.
bool archiveFolderOf(const LaunchContext& context, const WideString& executable, const WideString& application,
                     bool explaining, WideString& folder, std::vector<CacheFile>& files) {
    const PathStyle style = launcherPathStyle(context);
    if (style != nativePathStyle) { // a Windows launcher explained elsewhere
        folder = archiveFolder(u"%LOCALAPPDATA%\\", context.product->name, context.product->code, executable, style);
        traced({u"the archive folder is ", folder, u" of the user who starts the launcher (not looked at here)"});
        return true;
    }
    WideString refusal;
    const WideString root = platform::userCacheFolder(refusal);
    if (root.empty()) {
        nothingAdded(u"no cache folder: " + refusal);
        return false;
    }
    folder = archiveFolder(root, context.product->name, context.product->code, executable, style);
    if (!explaining && !makeArchiveFolder(root, folder, style, refusal)) {
        nothingAdded(u"no cache folder: " + refusal);
        return false;
    }
    files = readArchiveFolder(folder, application);
    return true;
}

void insertAfterClassPath(JvmOptionList& jvmOptions, const StringList& options) {
    auto at = std::find_if(jvmOptions.begin(), jvmOptions.end(),
                           [](const std::string& option) { return option.starts_with("-Djava.class.path="); });
    if (at != jvmOptions.end())
        ++at;
    for (const WideString& option : options)
        at = jvmOptions.insert(at, platform::toAnsi(option)) + 1;
}

} // namespace

void addClassDataSharing(LaunchContext& context, const WideString& classPath) {
    if (!context.application->classDataSharing)
        return;
    const bool explaining = !context.launcherImage.path.empty();
    const PathStyle style = launcherPathStyle(context);
    const WideString& library = context.vm.jvmLibraryPath;
    const WideString runtimeFolder = runtimeFolderOf(library, style);
    WideString origin;
    const JavaVersion version = runtimeVersion(context, runtimeFolder, origin);
    WideString reason;
    const SharingMode mode = sharingModeFor(version, reason);
    if (mode == SharingMode::none) {
        nothingAdded(reason);
        return;
    }
    traced({u"the runtime is Java ", decimalText(featureRelease(version)), u" (", JavaVersion::toText(version), u", ",
            origin, u")"});
    const WideString baseArchive = baseArchiveOf(library, style);
    ArchiveKeyInputs key{runtimeFolder,
                         JavaVersion::toText(version),
                         library,
                         platform::fileStamp(library),
                         platform::fileStamp(baseArchive),
                         {},
                         {}};
    if (!platform::isCheckable(baseArchive)) { // a Windows launcher explained elsewhere, on an unmapped drive
        traced({u"the base archive ", baseArchive, u": not checked (on the launcher's machine): taken to be there"});
    } else if (!key.baseArchiveStamp.exists) {
        nothingAdded(u"the runtime has no base archive " + baseArchive +
                     u", which the VM needs to map or write one of the application's classes");
        return;
    }
    if (!gatherKey(context, classPath, key))
        return;
    // The class path's assembly read the launcher's path already (and said so if it could not).
    WideString executable = context.launcherImage.path;
    std::uint32_t error = 0;
    if (executable.empty() && !platform::executablePath(executable, error)) {
        nothingAdded(u"the launcher's own path cannot be had");
        return;
    }
    const WideString application = archiveApplicationName(executable, style);
    const WideString keyText = archiveKey(key);
    WideString folder;
    std::vector<CacheFile> files;
    if (!archiveFolderOf(context, executable, application, explaining, folder, files))
        return;
    const CachePlan plan = planCache(mode, application, keyText, platform::currentProcessId(), files);
    if (explaining) {
        for (const WideString& name : plan.remove)
            traced({u"the launch would remove ", folder, name});
        if (!plan.promote.empty())
            traced({u"the launch would rename the finished archive ", folder, plan.promote, u" to ", plan.use});
    } else if (!tidyArchiveFolder(folder, folder + cacheFileName({CacheFileKind::failures, application, keyText, 0}),
                                  plan)) {
        return;
    }
    const StringList options = sharingOptions(mode, plan, folder);
    if (options.empty()) {
        nothingAdded(plan.reason);
        return;
    }
    for (const WideString& option : options)
        if (platform::fromAnsi(platform::toAnsi(option)) != option) {
            nothingAdded(u"the archive's path " + folder +
                         u" holds characters that the VM's options cannot carry in this system's code page");
            return;
        }
    if (!explaining) {
        WideString written;
        const WideString ownPartial =
            folder + cacheFileName({CacheFileKind::partial, application, keyText, platform::currentProcessId()});
        if (!readyToWrite(folder, ownPartial, mode, plan, written))
            return;
        context.vm.archiveBeingWritten = written;
    }

    insertAfterClassPath(context.vm.jvmOptions, options);
    if (mode == SharingMode::autoCreate)
        traced({u"the VM maps ", folder, plan.use,
                u", and makes or renews it as it ends when it is missing or no longer fits"});
    else if (!plan.use.empty())
        traced({u"the VM maps ", folder, plan.use,
                u", made by an earlier launch for this runtime, class path and options"});
    else
        traced({u"the VM writes the archive to ", folder, plan.write,
                u" as it ends; a later launch renames it into place and maps it"});
}

void noteVmCreatedForArchive(const LaunchContext& context) {
    if (context.vm.archiveBeingWritten.empty())
        return;
    platform::AppendingFile::open(context.vm.archiveBeingWritten)
        .write("the VM started; it writes the archive here as it ends\n");
}

} // namespace vesk
