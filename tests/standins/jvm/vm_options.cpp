/*
 * Decides, from the creation options and the runtime's release, how creating the VM turns out:
 * created, refused with a JNI error code, or ending the process as a failed start. judgeOptions
 * reads the options in order. A malformed or unknown option stops the reading at once with a
 * refusal that records its position. Sizes, agents and module grants are only noted in Settings
 * and judged after every option is read, in judgeSettings' order. The texts follow what the
 * measured VM prints to its error and output streams.
 */
#include "vm_options.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace standin {

namespace {

using Outcome = CreationVerdict::Outcome;

constexpr std::uint64_t kib = 1024;
constexpr std::uint64_t mib = 1024 * kib;
constexpr std::uint64_t gib = 1024 * mib;
// The measured VM's bounds: below them it will not start, above the stack limit it cannot count.
constexpr std::uint64_t smallestStackKib = 136;
// Stack sizes above 1 GiB are refused while the options are read.
constexpr std::uint64_t largestStack = gib;
constexpr std::uint64_t smallestMaximumHeap = 2 * mib;
constexpr std::uint64_t smallestInitialHeap = mib;

// The first line of every end-of-process report about initialization.
constexpr std::string_view initializationFailed = "Error occurred during initialization of VM\n";

// Options known by name, taken as they are.
constexpr std::string_view plainOptions[] = {
    "-Xint",
    "-Xmixed",
    "-Xcomp",
    "-Xbatch",
    "-Xrs",
    "-Xnoclassgc",
    "-Xdebug",
    "-Xnoagent",
    "-Xverify",
    "-Xshare:auto",
    "-Xshare:on",
    "-Xshare:off",
    "-Xcheck:jni",
    "-Xlog:disable",
    "-Xlog:cds*=off",
    "-esa",
    "-dsa",
    "-enablesystemassertions",
    "-disablesystemassertions",
    "--enable-preview",
    "abort",
    "exit",
    "vfprintf", // the hooks, with a function as extra information
};
// Options whose value the stand-in takes unread.
constexpr std::string_view openOptions[] = {
    "-D",
    "-verbose",
    "-Xbootclasspath/a:",
    "--add-modules=",
    "--limit-modules=",
    "--module-path=",
    "--upgrade-module-path=",
    "--patch-module=",
    "--enable-native-access=",
};
// Assertion switches: alone, or with ":" and the packages or classes they name.
constexpr std::string_view assertionSwitches[] = {"-ea", "-da", "-enableassertions", "-disableassertions"};
// Module options whose value must read "<source>=<target>"; the boot layer fails otherwise.
constexpr std::string_view moduleGrants[] = {"--add-opens=", "--add-exports=", "--add-reads="};
// "-XX:" flags the stand-in knows: switches only, set with "+" or "-".
constexpr std::string_view knownSwitches[] = {"UseSerialGC", "UseParallelGC", "UseG1GC"};
// The class data sharing flags, each with the first release that knows it: a value flag
// ("name=value") or a switch.
struct ReleaseFlag {
    std::string_view name;
    int since;
    bool isSwitch;
};
// A flag used on a release older than its since value counts as unknown, so
// -XX:+AutoCreateSharedArchive on release 17 is refused.
constexpr ReleaseFlag sharingFlags[] = {
    {"SharedArchiveFile", 10, false}, {"ArchiveClassesAtExit", 13, false}, {"AutoCreateSharedArchive", 19, true}};

// substr clamps, so a text shorter than start simply compares unequal.
bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

template <std::size_t count> bool isOneOf(std::string_view text, const std::string_view (&names)[count]) {
    return std::find(std::begin(names), std::end(names), text) != std::end(names);
}

int digitValue(char c, int base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // ORing in 0x20 lowercases ASCII letters; any other character gives -1, which ends the digits.
    const char lower = static_cast<char>(c | 0x20);
    if (base == 16 && lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// HotSpot's memory size: decimal digits (or "0x" and hex digits), then at most one unit of k, m,
// g or t in either case. No sign, no blank, nothing beyond 64 bits.
std::optional<std::uint64_t> readSize(std::string_view text) {
    int base = 10;
    // Requires more than two characters, so "0x" alone reads as the digit 0 followed by the unit
    // x, which fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            break;
        // Checks that value*base+digit stays within UINT64_MAX before computing it.
        if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    // A value with no digits, such as an empty text or a bare unit, is invalid.
    if (i == 0)
        return std::nullopt;
    std::uint64_t unit = 1;
    if (i < text.size()) {
        switch (text[i] | 0x20) {
        case 'k':
            unit = kib;
            break;
        case 'm':
            unit = mib;
            break;
        case 'g':
            unit = gib;
            break;
        case 't':
            unit = gib * kib;
            break;
        default:
            return std::nullopt;
        }
        ++i;
    }
    // Anything after the unit, or a product beyond 64 bits, is invalid: "1g" gives 1073741824 and
    // "1gb" fails.
    if (i != text.size() || value > UINT64_MAX / unit)
        return std::nullopt;
    return value * unit;
}

struct Size {
    std::uint64_t bytes = 0;
    std::string option;
};

// The values that stand once every option is read, and the failures they lead to later.
struct Settings {
    int release = 17; // the runtime's release, which decides the flags it knows
    std::optional<Size> stack;
    std::optional<Size> maximumHeap;
    std::optional<Size> initialHeap;
    std::optional<CreationVerdict> agentFailure;     // the first agent: the stand-in loads none
    std::optional<CreationVerdict> bootLayerFailure; // the first module grant it cannot read
};

CreationVerdict refused(jint result, std::string_view option, std::string errorText, std::string outputText = {}) {
    return CreationVerdict{Outcome::refused,     result, 0, std::string(option), std::move(errorText),
                           std::move(outputText)};
}

// The report is mostly output text, so that parameter comes first; the exit code is 1, and result
// stays JNI_OK because the process ends instead of returning.
CreationVerdict endsProcess(std::string_view option, std::string outputText, std::string errorText = {}) {
    return CreationVerdict{Outcome::endsProcess, JNI_OK, 1, std::string(option), std::move(errorText),
                           std::move(outputText)};
}

CreationVerdict unrecognized(std::string_view option) {
    return refused(JNI_ERR, option, "Unrecognized option: " + std::string(option) + "\n");
}

std::optional<CreationVerdict> readSizeOption(std::string_view option, Settings& settings) {
    const std::string text(option);
    // The four-character prefix -Xmx, -Xms or -Xss is cut off before reading, so "-Xmx512m" reads
    // "512m".
    const std::optional<std::uint64_t> bytes = readSize(option.substr(4));
    if (startsWith(option, "-Xmx")) {
        // Only a maximum heap of 0 is refused here; an initial heap or stack of 0 is accepted and
        // later skipped by the too-small checks.
        if (!bytes || *bytes == 0)
            return refused(JNI_EINVAL, option, "Invalid maximum heap size: " + text + "\n");
        settings.maximumHeap = Size{*bytes, text};
    } else if (startsWith(option, "-Xms")) {
        if (!bytes)
            return refused(JNI_EINVAL, option, "Invalid initial heap size: " + text + "\n");
        settings.initialHeap = Size{*bytes, text};
    } else {
        if (!bytes)
            return refused(JNI_EINVAL, option, "Invalid thread stack size: " + text + "\n");
        // The limit is exactly 1 GiB, so -Xss1g passes and -Xss1025m fails.
        if (*bytes > largestStack)
            return refused(JNI_EINVAL, option,
                           "Invalid thread stack size: " + text +
                               "\nThe specified size exceeds the maximum representable size.\n");
        settings.stack = Size{*bytes, text};
    }
    return std::nullopt;
}

std::optional<CreationVerdict> readFlag(std::string_view option, const Settings& settings) {
    const std::string_view body = option.substr(4);
    // A value flag must be followed by "=", and a switch needs + or - and nothing more.
    for (const ReleaseFlag& flag : sharingFlags) {
        const bool named = flag.isSwitch ? (body.size() == flag.name.size() + 1 && (body[0] == '+' || body[0] == '-') &&
                                            body.substr(1) == flag.name)
                                         : startsWith(body, std::string(flag.name) + "=");
        // A sharing flag in the wrong form, or too new for the release, falls through to the
        // checks below and is refused there.
        if (named && settings.release >= flag.since)
            return std::nullopt;
    }
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        if (isOneOf(body.substr(1), knownSwitches))
            return std::nullopt;
        return refused(JNI_EINVAL, option, "Unrecognized VM option '" + std::string(body.substr(1)) + "'\n");
    }
    // A known switch given as a value, as in -XX:UseG1GC=true, gets the missing +/- message.
    if (isOneOf(body.substr(0, body.find('=')), knownSwitches))
        return refused(JNI_EINVAL, option, "Missing +/- setting for VM option '" + std::string(body) + "'\n");
    return refused(JNI_EINVAL, option, "Unrecognized VM option '" + std::string(body) + "'\n");
}

void readAgent(std::string_view option, Settings& settings) {
    if (settings.agentFailure)
        return;
    // Only the first agent is kept; its value is everything after the first colon.
    const std::string_view value = option.substr(option.find(':') + 1);
    // A Java agent fails on opening its jar; a native agent fails on finding its library.
    if (startsWith(option, "-javaagent:"))
        settings.agentFailure =
            endsProcess(option, std::string(initializationFailed) + "agent library failed to init: instrument\n",
                        "Error opening zip file or JAR manifest missing : " + std::string(value) + "\n");
    else
        settings.agentFailure = endsProcess(
            option, std::string(initializationFailed) + "Could not find agent library " + std::string(value) +
                        (startsWith(option, "-agentpath:") ? " in absolute path\n" : " on the library path\n"));
}

void readModuleGrant(std::string_view option, Settings& settings) {
    const std::size_t equals = option.find('=');
    // Only the first unreadable grant is kept. A value holding a second "=" counts as readable, so
    // --add-opens=a/b=c passes while --add-opens=a/b fails at boot.
    if (settings.bootLayerFailure || option.find('=', equals + 1) != std::string_view::npos)
        return;
    settings.bootLayerFailure = endsProcess(option, "Error occurred during initialization of boot layer\n"
                                                    "java.lang.RuntimeException: Unable to parse " +
                                                        std::string(option.substr(0, equals)) + " <module>=<value>: " +
                                                        std::string(option.substr(equals + 1)) + "\n");
}

// The checks run in this order, so plain and open options match before any prefix rule below;
// -Xcheck:jni is accepted, while any other -Xcheck form is refused.
std::optional<CreationVerdict> readOption(std::string_view option, Settings& settings) {
    if (isOneOf(option, plainOptions))
        return std::nullopt;
    for (const std::string_view start : openOptions)
        if (startsWith(option, start))
            return std::nullopt;
    for (const std::string_view start : assertionSwitches)
        if (option == start || (startsWith(option, start) && option[start.size()] == ':'))
            return std::nullopt;
    for (const std::string_view start : moduleGrants) {
        if (startsWith(option, start)) {
            readModuleGrant(option, settings);
            return std::nullopt;
        }
    }
    // Each of these needs a value; a bare -Xmx reads an empty text and is refused.
    if (startsWith(option, "-Xmx") || startsWith(option, "-Xms") || startsWith(option, "-Xss"))
        return readSizeOption(option, settings);
    if (startsWith(option, "-Xcheck"))
        return refused(JNI_EINVAL, option, "Unrecognized check option: " + std::string(option) + "\n");
    if (startsWith(option, "-XX:"))
        return readFlag(option, settings);
    if (startsWith(option, "-javaagent:") || startsWith(option, "-agentlib:") || startsWith(option, "-agentpath:")) {
        readAgent(option, settings);
        return std::nullopt;
    }
    // Everything left over, an empty option included, is unrecognized.
    return unrecognized(option);
}

bool tooSmall(const std::optional<Size>& size, std::uint64_t smallest) {
    // Zero means unset for these checks, so -Xms0 is never too small.
    return size && size->bytes != 0 && size->bytes < smallest;
}

// The failures that show once every option has been read, in the order the VM initializes.
CreationVerdict judgeSettings(const Settings& settings) {
    // HotSpot counts the stack in whole KiB, rounded up.
    if (settings.stack && settings.stack->bytes != 0 && (settings.stack->bytes + kib - 1) / kib < smallestStackKib)
        return refused(JNI_ERR, settings.stack->option, {},
                       "\nThe Java thread stack size specified is too small. Specify at least " +
                           std::to_string(smallestStackKib) + "k\n");
    // Agent failures are judged after the stack check and before the heap checks.
    if (settings.agentFailure)
        return *settings.agentFailure;
    // A maximum of 0 was refused while reading.
    if (tooSmall(settings.maximumHeap, smallestMaximumHeap))
        return endsProcess(settings.maximumHeap->option,
                           std::string(initializationFailed) + "Too small maximum heap\n");
    if (tooSmall(settings.initialHeap, smallestInitialHeap))
        return endsProcess(settings.initialHeap->option,
                           std::string(initializationFailed) + "Too small initial heap\n");
    if (settings.bootLayerFailure)
        return *settings.bootLayerFailure;
    return CreationVerdict{};
}

} // namespace

CreationVerdict judgeOptions(const std::vector<std::string>& options, int release) {
    Settings settings;
    settings.release = release;
    // The first refusal met while reading wins, and later options are not read, so their sizes or
    // agents are never judged.
    for (std::size_t position = 0; position < options.size(); ++position) {
        if (std::optional<CreationVerdict> verdict = readOption(options[position], settings)) {
            verdict->position = position;
            return *verdict;
        }
    }
    CreationVerdict verdict = judgeSettings(settings);
    // The position lies past the last option here, so every hook in the options counts for the
    // report.
    verdict.position = options.size();
    return verdict;
}

} // namespace standin
