// Costs of the launch logic at scale: class path expansion over large folders, splitting long
// parameter lines, reading versions, and the built-in block. Not a test: run and read.
#include "config/built_in_settings.h"
#include "core/java_version.h"
#include "jvm/class_path.h"
#include "jvm/vm_parameters.h"
#include "launcher/command_line.h"
#include "shared/launch_context.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vesk;

// A folder with `count` jars, made once per size and removed at exit.
class JarFolder {
  public:
    explicit JarFolder(int count) {
        // mkdtemp overwrites the six trailing X's of the buffer in place, so the buffer from
        // pattern.data() ends up holding the made folder's name.
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        std::filesystem::create_directories(root_ / "lib");
        // Each jar is an empty file, and only its name matters: a count of 3 gives library-0.jar
        // to library-2.jar under lib.
        for (int i = 0; i < count; ++i)
            std::ofstream(root_ / "lib" / ("library-" + std::to_string(i) + ".jar"));
    }
    // remove_all deletes the folder and its jars when the benchmark function returns.
    ~JarFolder() { std::filesystem::remove_all(root_); }
    WideString folder() const { return fromUtf8(root_.string()); }

  private:
    std::filesystem::path root_;
};

void classPathWildcard(benchmark::State& state) {
    // The folder is made before the timed loop, so file creation is not part of the measured time.
    const JarFolder jars(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh class path on each pass, so the result does not grow across iterations.
        WideString classPath;
        expandClassPathPiece(u"lib/*.jar", jars.folder(), classPath);
        benchmark::DoNotOptimize(classPath);
    }
    // Items are jars: 1000 jars over 50 iterations report 50000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(classPathWildcard)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void vmParameterLine(benchmark::State& state) {
    WideString line;
    // Each repetition adds a quoted property value with blanks and one -Xmx parameter, built
    // outside the timed loop.
    for (int i = 0; i < state.range(0); ++i)
        line += u"-Dproperty" + decimalText(i) + u"=\"a value with blanks\" -Xmx50:256:1024P ";
    for (auto _ : state) {
        // A new context and options list on each pass, so nothing carries over from earlier
        // passes.
        LaunchContext context;
        StringList options;
        appendVmParameters(context, line, options);
        benchmark::DoNotOptimize(options);
    }
    // Two bytes per character unit: a line of 100 units counts as 200 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size() * 2));
}
BENCHMARK(vmParameterLine)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void commandLine(benchmark::State& state) {
    WideString line = u"\"C:\\Program Files\\App\\app.exe\"";
    for (int i = 0; i < state.range(0); ++i)
        line += u" \"C:\\Documents\\file " + decimalText(i) + u".txt\"";
    for (auto _ : state)
        benchmark::DoNotOptimize(argumentsOf(line));
}
BENCHMARK(commandLine)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void versionParse(benchmark::State& state) {
    // One iteration parses all five names.
    const WideString names[] = {u"1.6", u"1.6.0_22", u"1.8.0_401-b13", u"17.0.15", u"jre1.5.0_12"};
    for (auto _ : state)
        for (const WideString& name : names) {
            JavaVersion version;
            benchmark::DoNotOptimize(version.parse(name, 0));
        }
}
BENCHMARK(versionParse);

void builtInBlock(benchmark::State& state) {
    WideString text;
    // 20 sections of range(0) keys each, so Arg(100) gives 2000 key lines.
    for (int section = 0; section < 20; ++section) {
        text += u"[Section " + decimalText(section) + u"]\r\n";
        for (int key = 0; key < state.range(0); ++key)
            text += u"Key " + decimalText(key) + u" = value " + decimalText(key) + u"\r\n";
    }
    for (auto _ : state) {
        const BuiltInSettings settings(text);
        // Building the settings and looking up the last section are both timed.
        benchmark::DoNotOptimize(settings.lookup(u"Section 19", u"Key 0"));
    }
}
BENCHMARK(builtInBlock)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
