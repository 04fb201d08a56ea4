// The class path option and the assembly of every option that comes from the configuration.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

namespace vesk {

struct LaunchContext;
class SettingsSource;

// Drive-qualified ("C:...") or UNC ("\\...") on Windows; rooted ("/...") on POSIX.
bool isAbsolutePiece(const WideString& piece, PathStyle style);

struct PieceSearch {
    WideString pattern; // what the file system is searched for
    WideString prefix;  // what each found name is joined to
};

// A relative piece lies in the application folder (without its trailing separator): on Windows
// glued to it as written ("\lib\*.jar"), on POSIX joined with one "/" ("lib/*.jar").
PieceSearch pieceSearch(const WideString& piece, const WideString& applicationFolder, PathStyle style);

// Appends prefix + name + ";" for every file-system match of a relative or wildcard piece.
void expandClassPathPiece(const WideString& piece, const WideString& applicationFolder, WideString& classPath);

// The class path text: every entry followed by the list separator (";" on Windows, ":" on
// POSIX), then the executable with "Embedded Jar". The setting separates its pieces with ";".
WideString buildClassPath(const LaunchContext& context, const SettingsSource& settings);

// The class path option, the VM parameters, the output files and the "Cmd" arguments. False
// (after message 209 for an empty class path) stops the launch.
bool assembleJvmOptions(LaunchContext& context);

// Traces the class path, every option in the order the VM receives it, the main class and the
// application's arguments.
void traceJvmOptions(const LaunchContext& context, const WideString& classPath);

} // namespace vesk
