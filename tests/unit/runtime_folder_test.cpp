#include "runtime/runtime_folder.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Host runtime folders: lib/<kind>/libjvm.so in place of bin\<kind>\jvm.dll.
TEST(RuntimeFolderTest, FindsTheLibraryForEachVmType) {
    struct Case {
        std::vector<const char*> kinds;
        int vmType;
        const char* expectedKind; // nullptr: none found
        bool server;
    };
    const Case cases[] = {
        {{"client", "server"}, 0, "client", false}, {{"client", "server"}, 1, "server", true},
        {{"client", "server"}, 2, "server", true},  {{"client"}, 1, nullptr, false},
        {{"client"}, 2, "client", false},           {{"jrockit"}, 0, "jrockit", false},
        {{"jrockit"}, 2, "jrockit", false},         {{"jrockit"}, 1, nullptr, false},
        {{"server", "hotspot"}, 0, "hotspot", false}, {{"server"}, 0, "server", true},
        {{"classic", "hotspot"}, 7, "classic", false}, {{}, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        testing::TempFolder runtime;
        for (const char* kind : c.kinds)
            runtime.write(std::string("lib/") + kind + "/libjvm.so", "");
        const WideString folder = fromUtf8(runtime.path().string()) + u"/";
        const JvmLibrary library = findJvmLibrary(folder, c.vmType);
        const WideString expected =
            c.expectedKind ? folder + u"lib/" + fromUtf8(c.expectedKind) + u"/libjvm.so" : WideString();
        EXPECT_EQ(library.path, expected) << c.vmType << " " << (c.expectedKind ? c.expectedKind : "-");
        EXPECT_EQ(library.serverVm, c.server);
    }
}

TEST(RuntimeFolderTest, ARuntimeFolderHasItsMarker) {
    testing::TempFolder runtime;
    const WideString folder = fromUtf8(runtime.path().string()) + u"/";
    EXPECT_FALSE(isRuntimeFolder(folder));
    runtime.write("lib/libjava.so", "");
    EXPECT_TRUE(isRuntimeFolder(folder));
    EXPECT_EQ(withTrailingSeparator(u"/opt/jre"), u"/opt/jre/");
    EXPECT_EQ(withTrailingSeparator(u"/opt/jre/"), u"/opt/jre/");
}

} // namespace
} // namespace vesk
