// The VM's own words: the output hook's forwarding and keeping, the bounded tail it keeps, and
// the box's text of a failed creation.
#include "core/c_format.h"
#include "jvm/vm_output.h"
#include "shared/error_reporter.h"
#include "shared/launch_context.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vesk {
namespace {

using Hook = jint(JNICALL*)(FILE*, const char*, va_list);

// Gathers the trailing arguments into a va_list and passes them to the function vmOutputHook
// returns, cast to the vfprintf-shaped Hook type, so each test calls the hook the way the VM
// would; va_end comes only after the call because the call uses the list.
jint callHook(FILE* file, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const jint written = reinterpret_cast<Hook>(vmOutputHook())(file, format, arguments);
    va_end(arguments);
    return written;
}

// Sends file descriptors 1 and 2 to files of a temporary folder while it lives.
class CapturedStreams {
  public:
    // Keeps a duplicate of each original descriptor in saved_ before dup2 points the descriptor at
    // a new file named after its number; the opened descriptor is then closed, since the standard
    // descriptor already refers to that file.
    CapturedStreams() {
        for (int descriptor : {1, 2}) {
            saved_[descriptor - 1] = dup(descriptor);
            const std::string file = (folder_.path() / std::to_string(descriptor)).string();
            const int opened = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(opened, descriptor);
            close(opened);
        }
    }
    ~CapturedStreams() { restore(); }
    // Puts each saved descriptor back and marks its slot -1, so a second call, as the destructor
    // makes after an explicit one, changes nothing; tests restore before their checks so failure
    // messages reach the real streams.
    void restore() {
        for (int descriptor : {1, 2}) {
            if (saved_[descriptor - 1] < 0)
                continue;
            dup2(saved_[descriptor - 1], descriptor);
            close(saved_[descriptor - 1]);
            saved_[descriptor - 1] = -1;
        }
    }
    // Reads the captured file by path in 4096-byte chunks, giving empty text when it cannot be
    // opened.
    std::string written(int descriptor) const {
        std::string text;
        if (FILE* file = std::fopen((folder_.path() / std::to_string(descriptor)).c_str(), "rb")) {
            char buffer[4096];
            while (std::size_t got = std::fread(buffer, 1, sizeof buffer, file))
                text.append(buffer, got);
            std::fclose(file);
        }
        return text;
    }

  private:
    testing::TempFolder folder_;
    int saved_[2] = {-1, -1};
};

TEST(VmOutput, ForwardsEachPieceToTheVmsStreamAndKeepsItOnlyWhileTheVmIsCreated) {
    LaunchContext context;
    CapturedStreams streams;
    beginCreationCapture(context);
    const jint written = callHook(stderr, "Unrecognized VM option '%s'\n", "MaxPermSize=256m");
    callHook(stdout, "%.*s|%d|%zu\n", 3, "abcdef", -7, std::size_t{4096});
    LaunchContext* const firstEnd = endCreationCapture();
    LaunchContext* const secondEnd = endCreationCapture();
    callHook(stderr, "after %s\n", "creation");
    callHook(stdout, "on standard output\n");
    streams.restore();

    // 42 is the length of the formatted text: 24 characters before the argument, 16 of
    // MaxPermSize=256m, then the closing quote and the line end.
    EXPECT_EQ(written, 42);
    EXPECT_EQ(firstEnd, &context);
    EXPECT_EQ(secondEnd, nullptr); // of two ends, only the first gets the launch

    // Both streams get every call, before and after the capture ends, while the kept output holds
    // only the two calls made during creation, in call order across both streams.
    EXPECT_EQ(streams.written(1), "abc|-7|4096\non standard output\n");
    EXPECT_EQ(streams.written(2), "Unrecognized VM option 'MaxPermSize=256m'\nafter creation\n");
    EXPECT_EQ(creationOutputBytes(context.vm.creationOutput),
              "Unrecognized VM option 'MaxPermSize=256m'\nabc|-7|4096\n");
}

TEST(VmOutput, ATextLongerThanAnyBufferIsFormattedWhole) {
    LaunchContext context;
    const std::string line(10000, 'x');
    CapturedStreams streams;
    beginCreationCapture(context);
    const jint written = callHook(stderr, "%s\n", line.c_str());
    endCreationCapture();
    streams.restore();
    // 10001 is the 10000 characters and the line end, so neither the count nor the forwarded text
    // stops at a fixed buffer size.
    EXPECT_EQ(written, 10001);
    EXPECT_EQ(streams.written(2), line + "\n");
    // A last line longer than what is kept is shown as far as it was kept.
    EXPECT_EQ(creationOutputBytes(context.vm.creationOutput), line.substr(line.size() + 1 - keptCreationOutput) + "\n");
}

// keepTail appends each piece and drops the oldest bytes beyond the limit, setting cut once any
// are dropped; wholeLinesOf then gives the text to show. For example, lines abc, def and gh make
// 11 bytes, so a limit of 8 drops abc and keeps the newline before def, which the shown text
// leaves off.
TEST(VmOutput, KeepsTheLastBytesFromTheirFirstWholeLine) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::size_t limit;
        std::string kept;
        bool cut;
        std::string shown;
    };
    const Case cases[] = {
        {"within the limit", {"ab\n", "cd\n"}, 8, "ab\ncd\n", false, "ab\ncd\n"},
        {"exactly the limit", {"abc\n", "def\n"}, 8, "abc\ndef\n", false, "abc\ndef\n"},
        {"the oldest bytes dropped", {"abc\n", "def\n", "gh\n"}, 8, "\ndef\ngh\n", true, "def\ngh\n"},
        {"one piece beyond the limit", {"12345\n6789\n"}, 8, "45\n6789\n", true, "6789\n"},
        {"one piece of the limit after others", {"x\n", "1234567\n"}, 8, "1234567\n", true, "1234567\n"},
        {"no line end left", {"abcdefghijkl"}, 8, "efghijkl", true, "efghijkl"},
    };
    for (const Case& c : cases) {
        std::string tail;
        bool cut = false;
        for (const std::string& piece : c.pieces)
            keepTail(tail, cut, piece, c.limit);
        EXPECT_EQ(tail, c.kept) << c.what;
        EXPECT_EQ(cut, c.cut) << c.what;
        EXPECT_EQ(wholeLinesOf(tail, cut), c.shown) << c.what;
    }

    // Many lines: the kept text stays within the bound and ends with the last one.
    std::string tail;
    bool cut = false;
    for (int i = 0; i < 2000; ++i)
        keepTail(tail, cut, "line " + std::to_string(i) + "\n", keptCreationOutput);
    // After 2000 lines the tail sits exactly at the bound, and the shown text begins at the start
    // of a line.
    EXPECT_EQ(tail.size(), keptCreationOutput);
    const std::string shown = wholeLinesOf(tail, cut);
    EXPECT_EQ(shown.rfind("line ", 0), 0u);
    EXPECT_TRUE(shown.ends_with("\nline 1999\n"));
}

// The Windows launcher formats the VM's text with the system's runtime, which knows the Microsoft
// length modifiers only: each of C99's becomes one of the same width.
TEST(VmOutput, FormatsAreWrittenWithTheSystemRuntimesLengthModifiers) {
    const std::pair<const char*, const char*> cases[] = {
        {"Unrecognized VM option '%s'\n", "Unrecognized VM option '%s'\n"},
        {"%zu KB, %td apart, %jd, %lld %llu", "%Iu KB, %Id apart, %I64d, %I64d %I64u"},
        {"%hhd %hd %ld %I64x %Iu %I32d", "%hd %hd %ld %I64x %Iu %I32d"},
        {"%-10.*s|%08.3f|%#llx|%+5zd", "%-10.*s|%08.3f|%#I64x|%+5Id"},
        {"100%% of %zu%%, %%zu", "100%% of %Iu%%, %%zu"},
        {"a lone %", "a lone %"},
        {"", ""},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(withMicrosoftLengthModifiers(format), expected) << format;
}

TEST(VmOutput, TheVmsLinesFollowTheMessageAfterAnEmptyLine) {
    const WideString message = u"JNI exception: failed to create the Java VM\nReason: invalid arguments.\n";
    EXPECT_EQ(ErrorReporter::withVmOutput(message, u"Unrecognized VM option 'X'\n"),
              message + u"\nUnrecognized VM option 'X'\n");
    // A message without a final line end gets one before the empty line, and empty VM output
    // leaves the message unchanged.
    EXPECT_EQ(ErrorReporter::withVmOutput(u"no line end", u"vm\n"), u"no line end\n\nvm\n");
    EXPECT_EQ(ErrorReporter::withVmOutput(message, u""), message);
}

} // namespace
} // namespace vesk
