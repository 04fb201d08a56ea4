// Path rules are pure functions of their inputs; the separator style is one of them.
#pragma once

namespace vesk {

enum class PathStyle { windows, posix };

// Between the components of one path.
constexpr char16_t separatorOf(PathStyle style) { return style == PathStyle::windows ? u'\\' : u'/'; }

// Between the folders of a search path such as Path or java.library.path.
constexpr char16_t listSeparatorOf(PathStyle style) { return style == PathStyle::windows ? u';' : u':'; }

#ifdef _WIN32
constexpr PathStyle nativePathStyle = PathStyle::windows;
#else
constexpr PathStyle nativePathStyle = PathStyle::posix;
#endif

} // namespace vesk
