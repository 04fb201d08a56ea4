/*
 * Sends the Java application's standard output and error to files, and writes the VM's creation
 * output to the error file when the VM could not start. Before any file is opened,
 * createParentFolders makes the folders above it: parentFoldersToCreate splits the path into a
 * leading component that is never created and the folders below it, each kept as a prefix length
 * of one string. redirectStream builds a FileOutputStream and a PrintStream through JNI and
 * installs it with System.setOut or System.setErr. redirectStandardStreams does this for each
 * configured path, prints any pending exception and goes on.
 */
#include "jvm/stream_redirection.h"

#include "jvm/java_strings.h"
#include "platform/files.h"
#include "shared/launch_context.h"

namespace vesk {

namespace {

// A relative path always counts as missing, so its folders are always attempted.
bool pathExists(const WideString& path, PathStyle style) {
    // Absolute means starting with the separator or, on Windows, holding a colon anywhere; only
    // such a path reaches the file system.
    const bool rooted = !path.empty() && path.front() == separatorOf(style);
    const bool qualified = style == PathStyle::windows && path.find(u':') != WideString::npos;
    return (rooted || qualified) && platform::fileExists(path);
}

} // namespace

// Posix "/srv/app/logs/out.txt": first is "/srv", components are app, logs, out.txt, and the
// folders are "/srv/app" and "/srv/app/logs". Windows "C:\a\f.txt" gives the single folder "C:\a".
ParentFolders parentFoldersToCreate(const WideString& path, PathStyle style) {
    const char16_t separator = separatorOf(style);
    const WideString sep(1, separator);
    WideString rest = path;
    WideString first;
    // rfind from position 0 is a prefix test; the four characters of the long-path prefix are
    // dropped here and restored below.
    if (style == PathStyle::windows && rest.rfind(u"\\\\?\\", 0) == 0) {
        // The long-path prefix goes back in front of the first component.
        rest.erase(0, 4);
        const std::size_t end = rest.find(separator);
        first = u"\\\\?\\" + rest.substr(0, end);
        rest = end == WideString::npos ? WideString() : rest.substr(end + 1);
    } else if (style == PathStyle::windows && rest.rfind(u"\\\\", 0) == 0) {
        rest.erase(0, 2);
        const std::size_t end = rest.find(separator);
        first = u"\\\\" + rest.substr(0, end);
        rest = end == WideString::npos ? WideString() : rest.substr(end + 1);
    } else {
        std::size_t end = rest.find(separator);
        first = rest.substr(0, end);
        rest = end == WideString::npos ? WideString() : rest.substr(end + 1);
        if (first.empty() && !rest.empty()) {
            // A path from the root: on POSIX the root itself leads; on Windows it is dropped.
            end = rest.find(separator);
            first = (style == PathStyle::posix ? sep : WideString()) + rest.substr(0, end);
            rest = end == WideString::npos ? WideString() : rest.substr(end + 1);
        }
    }

    // Doubled separators yield empty components; a trailing separator adds none.
    StringList components;
    std::size_t position = 0;
    while (position < rest.size()) {
        const std::size_t end = rest.find(separator, position);
        if (end == WideString::npos) {
            components.push_back(rest.substr(position));
            break;
        }
        components.push_back(rest.substr(position, end - position));
        position = end + 1;
    }

    ParentFolders folders{first, {}};
    // The last component is the file name itself, so it is never created as a folder.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        folders.path += separator;
        folders.path += components[i];
        // Recording lengths rather than copies keeps memory linear in the path length.
        folders.ends.push_back(folders.path.size());
    }
    return folders;
}

std::uint32_t createParentFolders(const WideString& path) {
    if (pathExists(path, nativePathStyle))
        return 0;
    // Only the folder made in the step just before a failure is removed; folders made earlier by
    // this call stay.
    bool createdPrevious = false;
    WideString previous;
    const ParentFolders folders = parentFoldersToCreate(path, nativePathStyle);
    for (std::size_t i = 0; i < folders.ends.size(); ++i) {
        const WideString folder = folders.folder(i);
        std::uint32_t error = 0;
        switch (platform::createFolder(folder, error)) {
        case platform::FolderCreation::created:
            createdPrevious = true;
            break;
        case platform::FolderCreation::alreadyExists:
            createdPrevious = false;
            break;
        // The error code is returned even when removing the previous folder fails.
        case platform::FolderCreation::failed:
            if (createdPrevious)
                platform::removeFolder(previous);
            return error;
        }
        previous = folder;
    }
    return 0;
}

void writeErrorFileNow(const LaunchContext& context, const std::string& vmOutput) {
    if (context.streams->errorFile.empty() || vmOutput.empty())
        return;
    // The error code is not used; the file is written either way.
    createParentFolders(context.streams->errorFile);
    platform::writeNewFile(context.streams->errorFile, vmOutput);
}

// Each JNI step that fails returns null and leaves any Java exception pending for the caller to
// describe.
jobject newPrintStream(JNIEnv* env, jobject outputStream) {
    jclass printStreamClass = env->FindClass("java/io/PrintStream");
    if (!printStreamClass)
        return nullptr;
    jmethodID constructor = env->GetMethodID(printStreamClass, "<init>", "(Ljava/io/OutputStream;)V");
    if (!constructor)
        return nullptr;
    return env->NewObject(printStreamClass, constructor, outputStream);
}

bool redirectStream(LaunchContext& context, const WideString& path, StandardStream stream) {
    JNIEnv* env = context.vm.jniEnv;
    // Folders are made first so that FileOutputStream can open the file, which it empties when it
    // already exists.
    createParentFolders(path);
    jstring javaPath = newJavaString(env, path);
    if (!javaPath)
        return false;
    jclass fileStreamClass = env->FindClass("java/io/FileOutputStream");
    if (!fileStreamClass)
        return false;
    jmethodID fileStreamConstructor = env->GetMethodID(fileStreamClass, "<init>", "(Ljava/lang/String;)V");
    if (!fileStreamConstructor)
        return false;
    jobject fileStream = env->NewObject(fileStreamClass, fileStreamConstructor, javaPath);
    if (!fileStream)
        return false;
    jobject printStream = newPrintStream(env, fileStream);
    if (!printStream)
        return false;
    jclass systemClass = env->FindClass("java/lang/System");
    if (!systemClass)
        return false;
    // Any value other than output selects System.setErr.
    const char* setter = stream == StandardStream::output ? "setOut" : "setErr";
    jmethodID install = env->GetStaticMethodID(systemClass, setter, "(Ljava/io/PrintStream;)V");
    if (!install)
        return false;
    env->CallStaticVoidMethod(systemClass, install, printStream);
    // ExceptionDescribe also clears the exception, so the next JNI call runs without one pending.
    if (env->ExceptionOccurred()) {
        env->ExceptionDescribe();
        return false;
    }
    return true;
}

// Output is installed before error; the entries refer to the strings held in context.streams.
void redirectStandardStreams(LaunchContext& context) {
    const struct {
        const WideString& path;
        StandardStream stream;
    } redirections[] = {{context.streams->outputFile, StandardStream::output},
                        {context.streams->errorFile, StandardStream::error}};
    for (const auto& redirection : redirections) {
        if (redirection.path.empty())
            continue;
        // Covers exceptions from the earlier steps, which redirectStream leaves pending;
        // describing clears them before the next redirection.
        if (!redirectStream(context, redirection.path, redirection.stream) && context.vm.jniEnv->ExceptionOccurred())
            context.vm.jniEnv->ExceptionDescribe();
    }
}

} // namespace vesk
