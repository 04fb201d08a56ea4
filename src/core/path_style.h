// Path rules are pure functions of their inputs; the separator style is one of them.
#pragma once

namespace vesk {

enum class PathStyle { windows, posix };

constexpr char16_t separatorOf(PathStyle style) { return style == PathStyle::windows ? u'\\' : u'/'; }

#ifdef _WIN32
constexpr PathStyle nativePathStyle = PathStyle::windows;
#else
constexpr PathStyle nativePathStyle = PathStyle::posix;
#endif

} // namespace vesk
