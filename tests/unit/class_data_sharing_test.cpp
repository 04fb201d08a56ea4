/*
 * Covers the class data sharing planner. It picks a mode from the Java runtime's release: no
 * shared archive, one written at exit, or one the VM keeps itself. It then names, keys, checks and
 * cleans up archive files in a per-user cache folder. Data flows from sharingModeFor and
 * conflictingOption, which decide whether sharing is on, through archiveKey, which hashes what the
 * VM checks, and planCache, which turns a folder listing into a CachePlan, to sharingOptions,
 * which turns that plan into VM options. The listings below are built from names made by
 * cacheFileName, so naming and parsing must agree.
 */
#include "jvm/class_data_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

TEST(ClassDataSharing, ModeFollowsTheRuntimesRelease) {
    const struct {
        const char16_t* version; // nullptr: no version known
        SharingMode mode;
        std::int32_t release;
    } cases[] = {
        {nullptr, SharingMode::none, 0},
        {u"1.8.0_312", SharingMode::none, 8},
        {u"11.0.2", SharingMode::none, 11},
        {u"12", SharingMode::none, 12},
        {u"13", SharingMode::archiveAtExit, 13},
        {u"17.0.15", SharingMode::archiveAtExit, 17},
        {u"18.0.2.1", SharingMode::archiveAtExit, 18},
        {u"19", SharingMode::autoCreate, 19},
        {u"21.0.1", SharingMode::autoCreate, 21},
    };
    for (const auto& c : cases) {
        const JavaVersion version = c.version ? JavaVersion(c.version) : JavaVersion();
        WideString reason;
        EXPECT_EQ(sharingModeFor(version, reason), c.mode) << (c.version ? toUtf8(c.version) : "none");
        EXPECT_EQ(featureRelease(version), c.release);
        // The reason text is filled exactly when sharing is turned off.
        EXPECT_EQ(reason.empty(), c.mode != SharingMode::none) << toUtf8(reason);
    }
    WideString reason;
    sharingModeFor(JavaVersion(u"1.8.0_312"), reason);
    // The reason names the release as found, 8, not the leading 1 of the version string. The
    // trailing space in the search keeps a longer number from matching.
    EXPECT_NE(reason.find(u"Java 8 "), WideString::npos) << toUtf8(reason);
}

TEST(ClassDataSharing, OptionsThatLeaveSharingToTheVendorOrRuleItOut) {
    const struct {
        StringList options;
        const char16_t* conflict;
    } cases[] = {
        {{u"-Djava.class.path=/opt/SharedArchiveFile/a.jar", u"-Xmx512m"}, u""},
        {{u"-Dnote=-Xshare:off", u"-XX:+UseCompressedClassPointers", u"-Xlog:gc"}, u""},
        {{u"-Xmx1g", u"-Xshare:off"}, u"-Xshare:off"},
        {{u"-Xshare:auto"}, u"-Xshare:auto"},
        {{u"-XX:SharedArchiveFile=/x/app.jsa"}, u"-XX:SharedArchiveFile=/x/app.jsa"},
        {{u"-XX:ArchiveClassesAtExit=app.jsa"}, u"-XX:ArchiveClassesAtExit=app.jsa"},
        {{u"-XX:-AutoCreateSharedArchive"}, u"-XX:-AutoCreateSharedArchive"},
        {{u"-XX:DumpLoadedClassList=x.lst"}, u"-XX:DumpLoadedClassList=x.lst"},
        {{u"-Xbootclasspath/a:extra.jar"}, u"-Xbootclasspath/a:extra.jar"},
        {{u"--patch-module=java.base=p"}, u"--patch-module=java.base=p"},
        {{u"--limit-modules", u"java.base"}, u"--limit-modules"},
        {{u"--upgrade-module-path=up"}, u"--upgrade-module-path=up"},
        {{u"-XX:-UseCompressedClassPointers"}, u"-XX:-UseCompressedClassPointers"},
        {{u"-XX:VMOptionsFile=more.txt"}, u"-XX:VMOptionsFile=more.txt"},
        {{u"-XX:ObjectAlignmentInBytes=16"}, u"-XX:ObjectAlignmentInBytes=16"},
    };
    // Only whole options count. Text that merely contains an option name, such as a class path or
    // a -D value, does not conflict, and neither does turning compressed class pointers on. The
    // conflicting option comes back exactly as written. A flag whose value follows as a separate
    // argument comes back alone.
    for (const auto& c : cases)
        EXPECT_EQ(conflictingOption(c.options), c.conflict);
    // The string form splits at spaces and tabs and applies the same rule, so "-Dx=-Xshare:off"
    // causes no conflict.
    EXPECT_EQ(conflictingOptionIn(u"  -Xmx1g\t-Xshare:auto  -Dx=y"), u"-Xshare:auto");
    EXPECT_EQ(conflictingOptionIn(u"-Xmx1g -Dx=-Xshare:off"), u"");
}

TEST(ClassDataSharing, RuntimeFolderAndBaseArchiveBesideTheLibrary) {
    // The runtime folder lies three levels above the VM library (bin or lib, then server or
    // client) and keeps its trailing separator. The base archive sits beside the library as
    // classes.jsa.
    EXPECT_EQ(runtimeFolderOf(u"C:\\Java\\jdk-17\\bin\\server\\jvm.dll", PathStyle::windows), u"C:\\Java\\jdk-17\\");
    EXPECT_EQ(baseArchiveOf(u"C:\\Java\\jdk-17\\bin\\server\\jvm.dll", PathStyle::windows),
              u"C:\\Java\\jdk-17\\bin\\server\\classes.jsa");
    EXPECT_EQ(runtimeFolderOf(u"/usr/lib/jvm/17/lib/server/libjvm.so", PathStyle::posix), u"/usr/lib/jvm/17/");
    EXPECT_EQ(baseArchiveOf(u"/usr/lib/jvm/17/lib/client/libjvm.so", PathStyle::posix),
              u"/usr/lib/jvm/17/lib/client/classes.jsa");
    // With too few levels above the library, or no path at all, there is no runtime folder.
    EXPECT_EQ(runtimeFolderOf(u"server/libjvm.so", PathStyle::posix), u"");
    EXPECT_EQ(runtimeFolderOf(u"", PathStyle::posix), u"");
}

TEST(ClassDataSharing, ArchiveFolderAndApplicationName) {
    const WideString local = u"C:\\Users\\Ann\\AppData\\Local\\";
    const WideString exe = u"C:\\Apps\\Acme\\Acme.exe";
    const struct {
        const char16_t* productName;
        const char16_t* productCode;
        const char16_t* folder;
    } cases[] = {
        {u"Acme Planner", u"{0A1B}", u"C:\\Users\\Ann\\AppData\\Local\\Acme Planner\\{0A1B}\\"},
        {u"Acme Planner", u"", u"C:\\Users\\Ann\\AppData\\Local\\Acme Planner\\"},
        {u"", u"{0A1B}", u"C:\\Users\\Ann\\AppData\\Local\\Acme\\{0A1B}\\"},
        {u"..", u"..\\..\\Windows", u"C:\\Users\\Ann\\AppData\\Local\\Acme\\....Windows\\"},
        {u"A:c<m>e*. ", u"  {0A1B}.", u"C:\\Users\\Ann\\AppData\\Local\\Acme\\{0A1B}\\"},
    };
    // The folder is the local data folder, then the product name, then the product code, each
    // ending in a separator. An empty code is left out. A name that is empty, or empty once
    // cleaned, falls back to the executable's name, "Acme". Separators and characters such as ":",
    // "<", ">" and "*" are removed, and leading spaces and trailing dots and spaces are trimmed.
    // So ".." vanishes, while "..\..\Windows" becomes the single folder name "....Windows".
    for (const auto& c : cases)
        EXPECT_EQ(archiveFolder(local, c.productName, c.productCode, exe, PathStyle::windows), c.folder)
            << toUtf8(c.productName);
    // On POSIX the slash in "x/y" is removed the same way, giving "xy".
    EXPECT_EQ(archiveFolder(u"/home/ann/.cache/", u"Acme", u"x/y", u"/opt/acme/acme", PathStyle::posix),
              u"/home/ann/.cache/Acme/xy/");
    // The application name is the executable's file name without its last extension. A name that
    // begins with a dot keeps it whole, and an empty path gives "application".
    EXPECT_EQ(archiveApplicationName(exe, PathStyle::windows), u"Acme");
    EXPECT_EQ(archiveApplicationName(u"/opt/acme/acme", PathStyle::posix), u"acme");
    EXPECT_EQ(archiveApplicationName(u"/opt/acme/acme.bin", PathStyle::posix), u"acme");
    EXPECT_EQ(archiveApplicationName(u"/opt/acme/.acme", PathStyle::posix), u".acme");
    EXPECT_EQ(archiveApplicationName(u"", PathStyle::posix), u"application");
}

TEST(ClassDataSharing, KeyChangesWithWhatTheVmChecks) {
    // An empty input hashes to the starting value, and the two known strings fix the FNV-1a 64-bit
    // algorithm exactly.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325u);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8u);

    // Last-write time comes first, then size; the two flags stay the same in every variant below.
    const platform::FileStamp jar{1000, 4096, true, false};
    const ArchiveKeyInputs base{u"/jdk/",
                                u"17.0.15",
                                u"/jdk/lib/server/libjvm.so",
                                {7, 24000000, true, false},
                                {8, 13000000, true, false},
                                {u"-Xmx512m"},
                                {{u"/app/a.jar", jar}, {u"/app/b.jar", jar}}};
    const WideString key = archiveKey(base);
    // The key is 16 lowercase hex digits, one 64-bit hash, and the same inputs give the same key.
    ASSERT_EQ(key.size(), 16u);
    EXPECT_TRUE(std::all_of(key.begin(), key.end(),
                            [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }));
    EXPECT_EQ(archiveKey(base), key);

    // Each copy changes one input the VM checks, and every change must alter the key. This
    // includes dropping the last jar, even though both jars carry the same stamp.
    std::vector<ArchiveKeyInputs> changed(8, base);
    changed[0].runtimeFolder = u"/jdk2/";
    changed[1].version = u"17.0.16";
    changed[2].jvmLibraryStamp.lastWrite = 9;
    changed[3].baseArchiveStamp.size = 13000001;
    changed[4].vmOptions = {u"-Xmx1g"};
    changed[5].classPath[1].second.lastWrite = 1001; // the jar was rebuilt
    changed[6].classPath[0].second.size = 4097;
    changed[7].classPath.pop_back();
    for (std::size_t i = 0; i < changed.size(); ++i)
        EXPECT_NE(archiveKey(changed[i]), key) << i;
}

TEST(ClassDataSharing, CacheFileNamesReadBackForTheirApplicationOnly) {
    const WideString key = u"0123456789abcdef";
    const struct {
        const char16_t* name;
        CacheFileKind kind;
        std::uint64_t number;
    } ours[] = {
        {u"acme-0123456789abcdef.jsa", CacheFileKind::archive, 0},
        {u"acme-0123456789abcdef-00000000000abcde.jsa", CacheFileKind::checkedArchive, 0xabcde},
        {u"acme-0123456789abcdef-4242.part", CacheFileKind::partial, 4242},
        {u"acme-0123456789abcdef.failed", CacheFileKind::failures, 0},
    };
    // A name is the application, "-", the key, an optional "-" and number, then an extension. A
    // checked archive carries its number as 16 hex digits, and a partial file carries its number
    // in decimal, here a process id. Parsing a name and then naming it again must give back the
    // same text.
    for (const auto& c : ours) {
        const std::optional<CacheFileName> parsed = parseCacheFileName(c.name, u"acme");
        ASSERT_TRUE(parsed) << toUtf8(c.name);
        EXPECT_EQ(parsed->kind, c.kind);
        EXPECT_EQ(parsed->key, key);
        EXPECT_EQ(parsed->number, c.number);
        EXPECT_EQ(cacheFileName(*parsed), c.name);
    }
    // Rejected names include an uppercase or short key, a missing or non-hex number, a partial
    // with no number, and a checked archive whose number is not 16 digits. Also rejected are a
    // decimal that overflows 64 bits and any extra suffix. "acme-tool-…" fails for "acme" because
    // "tool" is not a key.
    for (const char16_t* other :
         {u"acme-tool-0123456789abcdef.jsa", u"acm-0123456789abcdef.jsa", u"acme-0123456789ABCDEF.jsa",
          u"acme-0123456789abcde.jsa", u"acme-0123456789abcdef-.part", u"acme-0123456789abcdef-12x.jsa",
          u"acme-0123456789abcdef.part", u"acme.jsa", u"acme-0123456789abcdef.jsa.bak",
          u"acme-0123456789abcdef-180224.jsa", u"acme-0123456789abcdef-99999999999999999999.part"})
        EXPECT_FALSE(parseCacheFileName(other, u"acme")) << toUtf8(other);
    // The other application's files are its own, even where its name begins with this one's.
    EXPECT_TRUE(parseCacheFileName(u"acme-tool-0123456789abcdef.jsa", u"acme-tool"));
}

TEST(ClassDataSharing, FingerprintCoversLengthAndHeaderPage) {
    // The fingerprint covers the first fingerprintedBytes of the file and the file length. A
    // length one byte shorter, or a changed last header byte, alters it; bytes past the header
    // page do not.
    std::string page(fingerprintedBytes, '\0');
    page.replace(0, dynamicArchiveMagic.size(), dynamicArchiveMagic);
    const std::uint64_t print = archiveFingerprint(page, 180224);
    EXPECT_NE(archiveFingerprint(page, 180223), print); // cut short
    std::string changed = page;
    changed[fingerprintedBytes - 1] = 'x';
    EXPECT_NE(archiveFingerprint(changed, 180224), print);
    EXPECT_EQ(archiveFingerprint(page + "beyond the header page", 180224), print);
}

constexpr char16_t key[] = u"00000000000000aa";
constexpr char16_t otherKey[] = u"00000000000000bb";
// The process id handed to planCache; the plan's own partial file is named after it.
constexpr std::uint32_t self = 77;

WideString named(CacheFileKind kind, std::uint64_t number = 0, const char16_t* ofKey = key,
                 const char16_t* application = u"acme") {
    return cacheFileName({kind, application, ofKey, number});
}

WideString checked(std::uint64_t fingerprint, const char16_t* ofKey = key) {
    return named(CacheFileKind::checkedArchive, fingerprint, ofKey);
}

WideString partial(std::uint64_t pid, const char16_t* ofKey = key) { return named(CacheFileKind::partial, pid, ofKey); }

// Fields in order: name, size, age, whether the header magic is present, fingerprint, and whether
// the writer is still running. An archiveFile's name and content agree only when the fingerprint
// in its name equals the one given here.
CacheFile archiveFile(WideString name, std::uint64_t fingerprint, std::uint64_t size = 180224) {
    return {std::move(name), size, 100, true, fingerprint, false};
}

CacheFile partialFile(std::uint64_t pid, std::uint64_t size, bool magic, bool running, std::uint64_t age = 10,
                      const char16_t* ofKey = key) {
    // A partial's fingerprint is 0x1000 plus its process id, which is why finished writer 6 is
    // promoted as checked(0x1006).
    return {partial(pid, ofKey), size, age, magic, 0x1000 + pid, running};
}

// Plain files have neither the magic nor a fingerprint.
CacheFile plainFile(WideString name, std::uint64_t size) { return {std::move(name), size, 5, false, 0, false}; }

// Removal order is not checked, so both lists are sorted before comparing.
std::vector<WideString> sorted(StringList names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ClassDataSharing, PlanOfAnArchiveWrittenAtExit) {
    // In "too many failures" this file's size is failedAttemptLimit − 1, and one more failed
    // partial means no write is planned.
    const WideString failures = named(CacheFileKind::failures);
    const WideString own = partial(self);
    const struct Case {
        const char* what;
        std::vector<CacheFile> files;
        WideString use, promote, write;
        StringList remove;
        // newFailures counts what this listing adds. In "too many failures" it is 1, while no
        // write is planned.
        std::uint32_t newFailures;
    } cases[] = {
        {"first launch", {}, u"", u"", own, {}, 0},
        {"made earlier",
         {archiveFile(checked(0x1234), 0x1234), plainFile(u"notes.txt", 3)},
         checked(0x1234),
         u"",
         u"",
         {},
         0},
        {"cut short or overwritten", {archiveFile(checked(0x1234), 0x9999)}, u"", u"", own, {checked(0x1234)}, 0},
        {"garbage", {plainFile(checked(0x1234), 180224)}, u"", u"", own, {checked(0x1234)}, 0},
        {"two finished writers: the newer is kept",
         {partialFile(5, 180224, true, false, 50), partialFile(6, 200704, true, false, 20)},
         checked(0x1006),
         partial(6),
         u"",
         {partial(5)},
         0},
        {"a writer still at work keeps its file", {partialFile(5, 0, false, true)}, u"", u"", own, {}, 0},
        {"a reused process id",
         {partialFile(5, 0, false, true, 2 * partialArchiveLifetimeSeconds)},
         u"",
         u"",
         own,
         {partial(5)},
         0},
        {"ended without its header", {partialFile(5, 120000, false, false)}, u"", u"", own, {partial(5)}, 1},
        {"a header page alone is no archive", {partialFile(5, 100, true, false)}, u"", u"", own, {partial(5)}, 1},
        {"a VM that never started", {partialFile(5, 0, false, false)}, u"", u"", u"", {partial(5)}, failedAttemptLimit},
        {"too many failures",
         {plainFile(failures, failedAttemptLimit - 1), partialFile(5, 60, false, false)},
         u"",
         u"",
         u"",
         {partial(5)},
         1},
        {"failures forgotten once an archive is made",
         {plainFile(failures, 2), partialFile(5, 180224, true, false)},
         checked(0x1005),
         partial(5),
         u"",
         {failures},
         0},
        {"an archive and a later copy",
         {archiveFile(checked(0x1234), 0x1234), partialFile(5, 180224, true, false)},
         checked(0x1234),
         u"",
         u"",
         {partial(5)},
         0},
        {"other keys go, a running writer of another key stays",
         {archiveFile(checked(0x1234, otherKey), 0x1234), plainFile(named(CacheFileKind::failures, 0, otherKey), 1),
          partialFile(8, 4096, true, false, 10, otherKey), partialFile(9, 0, false, true, 10, otherKey),
          archiveFile(named(CacheFileKind::checkedArchive, 0x1234, key, u"acme-tool"), 0x1234)},
         u"",
         u"",
         own,
         {checked(0x1234, otherKey), named(CacheFileKind::failures, 0, otherKey), partial(8, otherKey)},
         0},
        {"a plain archive is not this mode's",
         {archiveFile(named(CacheFileKind::archive), 0)},
         u"",
         u"",
         own,
         {named(CacheFileKind::archive)},
         0},
    };
    // With no usable archive, the plan writes a partial named after self. A checked archive is
    // used only when its name matches its content's fingerprint; otherwise it is removed. Among
    // finished partials, the youngest is promoted and the rest are removed. A running partial is
    // kept unless it is older than partialArchiveLifetimeSeconds. A failed partial adds one
    // failure, and a zero-size one adds the whole failedAttemptLimit. Files of other keys are
    // removed, except running writers, and another application's files are untouched.
    for (const Case& c : cases) {
        const CachePlan plan = planCache(SharingMode::archiveAtExit, u"acme", key, self, c.files);
        EXPECT_EQ(plan.use, c.use) << c.what;
        EXPECT_EQ(plan.promote, c.promote) << c.what;
        EXPECT_EQ(plan.write, c.write) << c.what;
        EXPECT_EQ(sorted(plan.remove), sorted(c.remove)) << c.what;
        EXPECT_EQ(plan.newFailures, c.newFailures) << c.what;
        // A plan with neither an archive to use nor one to write must explain why in reason.
        EXPECT_EQ(plan.reason.empty(), !c.use.empty() || !c.write.empty()) << c.what;
    }
}

TEST(ClassDataSharing, PlanOfAnArchiveTheVmKeepsItself) {
    const WideString archive = named(CacheFileKind::archive);
    const struct Case {
        const char* what;
        std::vector<CacheFile> files;
        StringList remove;
    } cases[] = {
        {"first launch", {}, {}},
        {"made earlier", {archiveFile(archive, 0, 270000)}, {}},
        {"garbage, which the VM would never replace", {plainFile(archive, 50000)}, {archive}},
        {"a trial file left over", {partialFile(5, 0, false, false)}, {partial(5)}},
        {"another key",
         {archiveFile(named(CacheFileKind::archive, 0, otherKey), 0)},
         {named(CacheFileKind::archive, 0, otherKey)}},
    };
    // In this mode, use always names the unchecked archive and nothing is written. A file there
    // without the magic is removed, since the VM would not replace it. Leftover partials and other
    // keys' archives are removed as well.
    for (const Case& c : cases) {
        const CachePlan plan = planCache(SharingMode::autoCreate, u"acme", key, self, c.files);
        EXPECT_EQ(plan.use, archive) << c.what;
        EXPECT_EQ(plan.write, u"") << c.what;
        EXPECT_EQ(plan.newFailures, 0u) << c.what;
        EXPECT_EQ(sorted(plan.remove), sorted(c.remove)) << c.what;
    }
}

TEST(ClassDataSharing, OptionsOfEachPlan) {
    CachePlan use;
    use.use = u"acme-00000000000000aa-0000000000001234.jsa";
    CachePlan write;
    write.write = u"acme-00000000000000aa-77.part";
    const WideString folder = u"/home/ann/.cache/Acme/";
    // Class data sharing logging is turned off first. The archive is then passed by its full path
    // in the cache folder: SharedArchiveFile to read one, and ArchiveClassesAtExit to write the
    // partial. The automatic mode adds +AutoCreateSharedArchive before the path.
    EXPECT_EQ(sharingOptions(SharingMode::archiveAtExit, use, folder),
              (StringList{u"-Xlog:cds*=off",
                          u"-XX:SharedArchiveFile=/home/ann/.cache/Acme/acme-00000000000000aa-0000000000001234.jsa"}));
    EXPECT_EQ(sharingOptions(SharingMode::archiveAtExit, write, folder),
              (StringList{u"-Xlog:cds*=off",
                          u"-XX:ArchiveClassesAtExit=/home/ann/.cache/Acme/acme-00000000000000aa-77.part"}));
    CachePlan automatic;
    automatic.use = u"acme-00000000000000aa.jsa";
    EXPECT_EQ(sharingOptions(SharingMode::autoCreate, automatic, folder),
              (StringList{u"-Xlog:cds*=off", u"-XX:+AutoCreateSharedArchive",
                          u"-XX:SharedArchiveFile=/home/ann/.cache/Acme/acme-00000000000000aa.jsa"}));
    // An empty plan or the none mode gives no options at all, not even the logging one.
    EXPECT_TRUE(sharingOptions(SharingMode::archiveAtExit, CachePlan{}, folder).empty());
    EXPECT_TRUE(sharingOptions(SharingMode::none, use, folder).empty());
}

} // namespace
} // namespace vesk
