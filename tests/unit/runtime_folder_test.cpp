/*
 * Checks how findJvmLibrary picks a JVM library inside a runtime folder for each VM type, and what
 * isRuntimeFolder and withTrailingSeparator expect. Each case lays out empty lib/<kind>/libjvm.so
 * files in a fresh temporary folder and compares the returned path and server flag. An empty
 * expected path means that nothing was found.
 */
#include "runtime/runtime_folder.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Host runtime folders: lib/<kind>/libjvm.so in place of bin\<kind>\jvm.dll.
TEST(RuntimeFolderTest, FindsTheLibraryForEachVmType) {
    struct Case {
        std::vector<const char*> kinds;
        VmType vmType;
        const char* expectedKind; // nullptr: none found
        bool server;
    };
    // Worked picks: with client and server present, any takes client and favorServer takes server.
    // With client alone, server finds nothing and favorServer falls back to client. Hotspot is
    // taken before server, and classic before hotspot. serverVm is true only for the folder named
    // server.
    const Case cases[] = {
        {{"client", "server"}, VmType::any, "client", false},
        {{"client", "server"}, VmType::server, "server", true},
        {{"client", "server"}, VmType::favorServer, "server", true},
        {{"client"}, VmType::server, nullptr, false},
        {{"client"}, VmType::favorServer, "client", false},
        {{"jrockit"}, VmType::any, "jrockit", false},
        {{"jrockit"}, VmType::favorServer, "jrockit", false},
        {{"jrockit"}, VmType::server, nullptr, false},
        {{"server", "hotspot"}, VmType::any, "hotspot", false},
        {{"server"}, VmType::any, "server", true},
        {{"classic", "hotspot"}, VmType::any, "classic", false},
        {{}, VmType::any, nullptr, false},
    };
    for (const Case& c : cases) {
        testing::TempFolder runtime;
        for (const char* kind : c.kinds)
            runtime.write(std::string("lib/") + kind + "/libjvm.so", "");
        const WideString folder = fromUtf8(runtime.path().string()) + u"/";
        const JvmLibrary library = findJvmLibrary(folder, c.vmType);
        const WideString expected =
            c.expectedKind ? folder + u"lib/" + fromUtf8(c.expectedKind) + u"/libjvm.so" : WideString();
        EXPECT_EQ(library.path, expected)
            << static_cast<int>(c.vmType) << " " << (c.expectedKind ? c.expectedKind : "-");
        EXPECT_EQ(library.serverVm, c.server);
    }
}

TEST(RuntimeFolderTest, ARuntimeFolderHasItsMarker) {
    testing::TempFolder runtime;
    const WideString folder = fromUtf8(runtime.path().string()) + u"/";
    // An empty folder fails the check, and one empty lib/libjava.so is enough to make it pass.
    EXPECT_FALSE(isRuntimeFolder(folder));
    runtime.write("lib/libjava.so", "");
    EXPECT_TRUE(isRuntimeFolder(folder));
    // A separator is added only when the path does not already end with one.
    EXPECT_EQ(withTrailingSeparator(u"/opt/jre"), u"/opt/jre/");
    EXPECT_EQ(withTrailingSeparator(u"/opt/jre/"), u"/opt/jre/");
}

} // namespace
} // namespace vesk
