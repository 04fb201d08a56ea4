// The class path: its pieces, where they are searched, and the text the VM receives.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

namespace vesk {

struct LaunchContext;
class SettingsStore;

// Drive-qualified ("C:...") or UNC ("\\...") on Windows; rooted ("/...") on POSIX.
bool isAbsolutePiece(const WideString& piece, PathStyle style);

struct PieceSearch {
    WideString pattern; // what the file system is searched for
    WideString prefix;  // what each found name is joined to
};

// A relative piece lies in the application folder (without its trailing separator): on Windows
// glued to it as written ("\lib\*.jar"), on POSIX joined with one "/" ("lib/*.jar"). Windows takes
// "/" as a separator too: the piece's folder part ends at the last of either, and pattern and prefix
// are spelt with "\", so "/lib/*.jar" and "\lib\*.jar" give the same entries (a "\\?\" piece goes
// to the file system verbatim and keeps its "/").
PieceSearch pieceSearch(const WideString& piece, const WideString& applicationFolder, PathStyle style);

// The launcher's folder as a class path entry, for "Override WorkingDir": the current directory is
// then that folder, which the trailing separator the class path no longer has used to name, so
// loose classes beside the executable stay findable. "C:\Apps\Acme\acme.exe" gives "C:\Apps\Acme";
// a root keeps its separator ("C:\", "/"), since "C:" alone is the drive's current directory;
// empty for a path without a folder.
WideString launcherFolderEntry(const WideString& executable, PathStyle style);

// Appends prefix + name + ";" for every file-system match of a relative or wildcard piece. A piece
// that matches nothing is dropped without a message; the decision trace names it.
void expandClassPathPiece(const WideString& piece, const WideString& applicationFolder, WideString& classPath,
                          PathStyle style = nativePathStyle);

// The class path text: the entries separated by the list separator (";" on Windows, ":" on
// POSIX), then the executable with "Embedded Jar", or else, with "Override WorkingDir", the
// launcher's folder. The setting separates its pieces with ";".
WideString buildClassPath(const LaunchContext& context, const SettingsStore& settings);

} // namespace vesk
