// The main class read from the application's own files: whether the class path's jars and
// folders (and the jar the executable carries) hold it at all, and, for a single-instance
// application, whether it has a secondaryMain the launcher can hand later launches to. A jar or
// class this check cannot read makes it say nothing, never a finding it cannot be sure of.
#include "config/settings_model.h"
#include "config/split_text.h"
#include "jvm/class_path.h"
#include "pack/check_session.h"
#include "pack/class_file.h"
#include "pack/jar_contents.h"
#include "platform/files.h"

#include <algorithm>

namespace vesk::pack {

namespace {

// What is read of an application's files: jars up to this size, classes and manifests up to
// this size each, and a class's superclasses this far up.
constexpr std::size_t kLargestJar = 256 * 1024 * 1024;
constexpr std::size_t kLargestEntry = 4 * 1024 * 1024;
constexpr int kDeepestHierarchy = 16;

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One entry of the class path as this machine reads it: a folder of loose classes, or a jar.
struct ClassSource {
    WideString path;
    bool folder = false;
    std::optional<Bytes> bytes;                   // a jar's, once read
    std::optional<std::vector<JarEntry>> entries; // none: not a zip archive this check can read
};

enum class Lookup { found, absent, unknown };

class ClassSearch {
  public:
    // The class's bytes from the first source that holds it, as the VM's class loader finds it.
    Lookup find(const std::string& name, std::optional<Bytes>& bytes) {
        const std::string entryName = name + ".class";
        for (ClassSource& source : sources) {
            if (source.folder) {
                const WideString path = source.path + u"/" + fromUtf8(entryName);
                if (!platform::fileExists(path))
                    continue;
                const std::optional<std::string> data = platform::readFileStart(path, kLargestEntry + 1);
                if (data && data->size() <= kLargestEntry)
                    bytes = Bytes(data->begin(), data->end());
                return Lookup::found;
            }
            if (!read(source))
                continue;
            const auto entry = std::find_if(source.entries->begin(), source.entries->end(),
                                            [&](const JarEntry& e) { return e.name == entryName; });
            if (entry == source.entries->end())
                continue;
            bytes = jarEntryData(*source.bytes, *entry, kLargestEntry);
            return Lookup::found;
        }
        return complete ? Lookup::absent : Lookup::unknown;
    }

    std::vector<ClassSource> sources;
    bool complete = true; // every entry of the class path was read

  private:
    // Reads a jar once; one that cannot be read leaves the search incomplete, and one whose
    // manifest names further jars (Class-Path) too, since those are not followed here.
    bool read(ClassSource& source) {
        if (source.entries)
            return true;
        if (source.bytes) // read before, and not a zip archive
            return false;
        const platform::FileStamp stamp = platform::fileStamp(source.path);
        std::optional<std::string> data;
        if (stamp.size <= kLargestJar)
            data = platform::readFileStart(source.path, kLargestJar);
        source.bytes = data ? Bytes(data->begin(), data->end()) : Bytes();
        source.entries = data ? jarEntries(*source.bytes) : std::nullopt;
        if (!source.entries) {
            complete = false;
            return false;
        }
        for (const JarEntry& entry : *source.entries) {
            if (lowerAscii(entry.name) != "meta-inf/manifest.mf")
                continue;
            const std::optional<Bytes> manifest = jarEntryData(*source.bytes, entry, kLargestEntry);
            if (!manifest ||
                lowerAscii(std::string(manifest->begin(), manifest->end())).find("class-path:") != std::string::npos)
                complete = false;
        }
        return true;
    }
};

// The class path's entries in the launcher's order, each as this machine finds it.
ClassSearch classSources(const CheckSession& session, const WideString& classPath, bool embedded) {
    ClassSearch search;
    const CheckInput& input = session.input();
    const PathStyle style = session.launcherStyle();
    const auto addPath = [&](const WideString& path) {
        const platform::FileStamp stamp = platform::fileStamp(path);
        if (stamp.exists)
            search.sources.push_back(ClassSource{path, stamp.directory, std::nullopt, std::nullopt});
    };
    for (const WideString& piece : splitText(classPath, u";")) {
        if (piece.empty())
            continue;
        if (piece.find(u'%') != WideString::npos) {
            search.complete = false; // expanded only in the option
            continue;
        }
        if (isAbsolutePiece(piece, style) && piece.find(u'*') == WideString::npos) {
            if (const std::optional<WideString> path = session.existingFile(piece))
                addPath(*path);
            else if (!session.localPath(piece))
                search.complete = false; // another machine's path
            continue;
        }
        if (isAbsolutePiece(piece, style) && style != nativePathStyle) {
            search.complete = false;
            continue;
        }
        const PieceSearch pattern = pieceSearch(piece, input.applicationFolder, style);
        if (!session.localPath(pattern.pattern)) {
            search.complete = false;
            continue;
        }
        for (const WideString& path : session.matchingFiles(pattern.pattern))
            addPath(path);
    }
    if (embedded) {
        if (input.executablePath.empty() || input.carriesJar != true)
            search.complete = false;
        else
            addPath(input.executablePath);
    } else if (isYes(session.value(section::application, key::overrideWorkingDir).text) && !classPath.empty()) {
        addPath(input.applicationFolder);
    }
    return search;
}

// The Java platform's own packages: the runtime, not the class path, holds them.
bool isPlatformClass(const std::string& name) {
    for (const char* prefix : {"java/", "javax/", "jdk/", "sun/", "com/sun/"})
        if (name.starts_with(prefix))
            return true;
    return false;
}

enum class Secondary { found, absent, unknown };

// The launcher looks secondaryMain up as JNI finds a static method: in the class, then in its
// superclasses.
Secondary findSecondaryMain(ClassSearch& search, const std::optional<Bytes>& mainBytes) {
    std::optional<Bytes> bytes = mainBytes;
    for (int depth = 0; depth < kDeepestHierarchy; ++depth) {
        if (!bytes)
            return Secondary::unknown;
        const std::optional<ClassFile> file = readClassFile(*bytes);
        if (!file)
            return Secondary::unknown;
        for (const ClassMethod& method : file->methods)
            if (method.name == "secondaryMain" && (method.access & kAccessStatic) != 0 &&
                (method.descriptor == "([Ljava/lang/String;)V" || method.descriptor == "([Ljava/lang/String;)I"))
                return Secondary::found;
        if (file->superName.empty() || file->superName == "java/lang/Object")
            return Secondary::absent;
        if (isPlatformClass(file->superName))
            return Secondary::unknown;
        bytes.reset();
        if (search.find(file->superName, bytes) != Lookup::found)
            return Secondary::unknown;
    }
    return Secondary::unknown;
}

} // namespace

void checkMainClassInFiles(CheckSession& session) {
    const CheckSession::Value mainClass = session.value(section::javaRuntimeEnvironment, key::mainClass);
    const CheckSession::Value classPath = session.value(section::classPath, key::classPath);
    const bool embedded = isYes(session.value(section::application, key::embeddedJar).text);
    if (!session.folderKnown() || mainClass.text.empty() || (classPath.text.empty() && !embedded) ||
        mainClass.text.find_first_of(u" \t\"%") != WideString::npos || mainClass.text.ends_with(u".class") ||
        mainClass.text.ends_with(u".java"))
        return;
    const std::string name = toUtf8(replaceAll(mainClass.text, u'.', u'/'));
    if (isPlatformClass(name))
        return;
    ClassSearch search = classSources(session, classPath.text, embedded);
    if (search.sources.empty())
        return; // a class path that names nothing is reported as such
    std::optional<Bytes> bytes;
    const Lookup lookup = search.find(name, bytes);
    const SettingDefinition& mainSetting = session.definition(section::javaRuntimeEnvironment, key::mainClass);
    if (lookup == Lookup::absent) {
        session.addAt(Severity::error, mainSetting, mainClass.origin,
                      quoted(mainClass.text) +
                          " is in none of the class path's jars and folders: the launch stops with \"Could not "
                          "find the main class " +
                          name + ".\"",
                      "write the class's full name as the jar holds it, or add the jar that holds it to the class "
                      "path");
        return;
    }
    const CheckSession::Value single = session.value(section::application, key::singleInstance);
    if (lookup != Lookup::found || single.text != u"yes")
        return;
    if (findSecondaryMain(search, bytes) == Secondary::absent)
        session.addAt(Severity::warning, session.definition(section::application, key::singleInstance), single.origin,
                      toUtf8(mainClass.text) +
                          " has no static secondaryMain(String[]) returning void or int: later launches hand over "
                          "their arguments and then wait, hidden, until the first instance ends",
                      "add public static void secondaryMain(String[] args) to " + toUtf8(mainClass.text) +
                          ", or take Single Instance out");
}

// "Class Data Sharing" with a folder on the class path: the VM that writes an archive ends with an
// error when it meets a class from a folder, so the launch adds nothing for it.
void checkSharingWithClassFolders(CheckSession& session) {
    const CheckSession::Value sharing = session.value(section::javaRuntimeEnvironment, key::classDataSharing);
    const CheckSession::Value classPath = session.value(section::classPath, key::classPath);
    const bool embedded = isYes(session.value(section::application, key::embeddedJar).text);
    if (!isYes(sharing.text) || !session.folderKnown() || (classPath.text.empty() && !embedded))
        return;
    const ClassSearch search = classSources(session, classPath.text, embedded);
    const auto folder = std::find_if(search.sources.begin(), search.sources.end(),
                                     [](const ClassSource& source) { return source.folder; });
    if (folder == search.sources.end())
        return;
    const bool launcherFolder = !embedded && folder->path == session.input().applicationFolder &&
                                isYes(session.value(section::application, key::overrideWorkingDir).text);
    session.addAt(
        Severity::warning, session.definition(section::javaRuntimeEnvironment, key::classDataSharing), sharing.origin,
        "the class path holds the folder " + toUtf8(folder->path) +
            (launcherFolder ? " (Override WorkingDir adds the launcher's folder)" : "") +
            ", and the VM ends with an error when it archives a class from a folder: the launcher adds "
            "nothing for it",
        launcherFolder ? "take Override WorkingDir out where the application needs no working directory of the "
                         "launcher's folder, or build the executable with --jar and set Embedded Jar=Yes, or "
                         "remove Class Data Sharing"
                       : "put the folder's classes in a jar, or remove Class Data Sharing");
}

} // namespace vesk::pack
