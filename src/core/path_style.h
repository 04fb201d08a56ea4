// Path rules are pure functions of their inputs; the separator style is one of them.
#pragma once

#include "core/text.h"

namespace vesk {

enum class PathStyle { windows, posix };

// Between the components of one path.
constexpr char16_t separatorOf(PathStyle style) { return style == PathStyle::windows ? u'\\' : u'/'; }

// Between the folders of a search path such as Path or java.library.path.
constexpr char16_t listSeparatorOf(PathStyle style) { return style == PathStyle::windows ? u';' : u':'; }

// True for a path named in full, which no current folder or current drive completes: "X:\..." or
// "\\server\share..." (either slash) on Windows, "/..." on POSIX.
inline bool isFullPath(WideView path, PathStyle style) {
    if (style == PathStyle::posix)
        return !path.empty() && path.front() == u'/';
    const auto isSeparator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (path.size() < 3)
        return false;
    const bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
    const bool onDrive = letter && path[1] == u':' && isSeparator(path[2]);
    const bool onShare = isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
    return onDrive || onShare;
}

// True for a Windows path that names a drive but not its root ("C:Acme64.exe"): it is found in
// whatever folder is current on that drive.
inline bool isDriveRelative(WideView path, PathStyle style) {
    return style == PathStyle::windows && path.size() >= 2 && path[1] == u':' &&
           (path.size() == 2 || (path[2] != u'\\' && path[2] != u'/'));
}

#ifdef _WIN32
constexpr PathStyle nativePathStyle = PathStyle::windows;
#else
constexpr PathStyle nativePathStyle = PathStyle::posix;
#endif

} // namespace vesk
