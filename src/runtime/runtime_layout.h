// Where a runtime folder keeps its JVM library and the file that marks it as a runtime.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

namespace vesk {

struct RuntimeLayout {
    const char16_t* serverLibrary;
    // Tried in this order when a server VM is not required; the server library among them.
    const char16_t* libraries[5];
    const char16_t* marker;
    const char16_t* privateRuntimeFolder; // the sub-folder beside the launcher
};

inline constexpr RuntimeLayout windowsRuntimeLayout{
    u"bin\\server\\jvm.dll",
    {u"bin\\client\\jvm.dll", u"bin\\classic\\jvm.dll", u"bin\\hotspot\\jvm.dll", u"bin\\server\\jvm.dll",
     u"bin\\jrockit\\jvm.dll"},
    u"bin\\java.dll",
    u"jre\\",
};

inline constexpr RuntimeLayout posixRuntimeLayout{
    u"lib/server/libjvm.so",
    {u"lib/client/libjvm.so", u"lib/classic/libjvm.so", u"lib/hotspot/libjvm.so", u"lib/server/libjvm.so",
     u"lib/jrockit/libjvm.so"},
    u"lib/libjava.so",
    u"jre/",
};

constexpr const RuntimeLayout& runtimeLayoutOf(PathStyle style) {
    return style == PathStyle::windows ? windowsRuntimeLayout : posixRuntimeLayout;
}

inline constexpr const RuntimeLayout& nativeRuntimeLayout = runtimeLayoutOf(nativePathStyle);

} // namespace vesk
