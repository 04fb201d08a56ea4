// "Output File" and "Error File": the Java standard streams written to files.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

struct LaunchContext;

enum class StandardStream { output, error };

// Installs the configured files as System.out and System.err; failures are printed, never fatal.
void redirectStandardStreams(LaunchContext& context);

bool redirectStream(LaunchContext& context, const WideString& path, StandardStream stream);

// Before the VM exists, when it has failed to start: writes what it said to the "Error File"
// (its folders made, the file emptied first) as System.err would have, when the setting names
// one and there is something to write.
void writeErrorFileNow(const LaunchContext& context, const std::string& vmOutput);

// The folders above a file that may need creating, outermost first; the first component of the
// path (a drive, a UNC share's server, the root) is never among them. Each is a beginning of one
// path, so that a path of many names costs memory in its length, not in its length squared.
struct ParentFolders {
    WideString path;
    std::vector<std::size_t> ends; // folder i is path's first ends[i] characters

    WideString folder(std::size_t i) const { return path.substr(0, ends[i]); }
};
ParentFolders parentFoldersToCreate(const WideString& path, PathStyle style);

// Creates the missing folders above a file: 0, or the system error code of the folder that
// could not be made (a folder this call made just above it is removed again).
std::uint32_t createParentFolders(const WideString& path);

// A java.io.PrintStream over an OutputStream; null on failure.
jobject newPrintStream(JNIEnv* env, jobject outputStream);

} // namespace vesk
