/*
 * Checks VM parameters text the way HotSpot would take it, piece by piece as splitVmParameters
 * splits it, and returns a problem and a fix for each piece that fails. A piece is first tried as
 * a module option given in two pieces, then as a piece that is no option. After that, only -Xmx,
 * -Xms and -Xss are checked further, as a memory share or a size. The first check that finds
 * something ends that piece. Sizes are checked against what every HotSpot takes, then against
 * 32-bit limits when `for32Bit` is set.
 */
#include "pack/vm_option_check.h"

#include "jvm/vm_parameters.h"

#include <algorithm>

namespace vesk::pack {

namespace {

constexpr std::uint64_t kib = 1024;
constexpr std::uint64_t mib = 1024 * kib;
constexpr std::uint64_t gib = 1024 * mib;
// HotSpot's largest -Xss, on every platform.
constexpr std::uint64_t largestStack = gib;
// A 32-bit VM counts sizes in 32 bits; its process has 2 GB of address space for everything.
constexpr std::uint64_t largest32BitSize = 4 * gib - 1;
constexpr std::uint64_t addressSpace32Bit = 2 * gib;
// Every Java thread, the VM's own start-up threads among them, reserves -Xss of it; about eight
// run before main.
constexpr std::uint64_t largest32BitStack = addressSpace32Bit / 8;

// Letters count in either case and only in base 16; -1 ends the number in hotSpotSize.
int digitValue(char16_t c, int base) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    const char16_t lower = asciiLower(c);
    if (base == 16 && lower >= u'a' && lower <= u'f')
        return lower - u'a' + 10;
    return -1;
}

// Any option that is neither -Xmx nor -Xms is named as -Xss.
const char* sizeName(WideView option) {
    if (option.starts_with(u"-Xmx"))
        return "maximum heap size";
    if (option.starts_with(u"-Xms"))
        return "initial heap size";
    return "thread stack size";
}

// The launcher writes "-Xmx50:256:1024P" as a size itself; it reads digits and ":" only.
std::optional<OptionProblem> shareProblem(const WideString& option) {
    // Drops the four-letter name and the final P or T: "-Xmx50:256:1024P" gives "50:256:1024".
    const WideView body = WideView(option).substr(4, option.size() - 5);
    std::size_t colons = 0;
    bool digits = false;
    for (char16_t c : body) {
        if (c == u':')
            ++colons;
        else if (c >= u'0' && c <= u'9')
            digits = true;
        else
            return OptionProblem{Severity::error, option,
                                 "a share of memory holds only digits and \":\"; the launcher would give the VM a "
                                 "size it refuses",
                                 "write it as percent[:least MB[:most MB]] and P or T, such as -Xmx50:256:1024P"};
    }
    // At most three numbers and at least one digit: "-Xmx::P" and "-Xmx1:2:3:4P" fail.
    if (colons > 2 || !digits)
        return OptionProblem{Severity::error, option, "not a share of memory the launcher reads",
                             "write it as percent[:least MB[:most MB]] and P or T, such as -Xmx50:256:1024P"};
    return std::nullopt;
}

// Uses the largest unit that divides the size: 256 MiB gives "256m", 1536 KiB gives "1536k".
std::string sizeText(std::uint64_t bytes) {
    if (bytes % gib == 0)
        return std::to_string(bytes / gib) + "g";
    if (bytes % mib == 0)
        return std::to_string(bytes / mib) + "m";
    return std::to_string(bytes / kib) + "k";
}

// Checks run from what every HotSpot refuses to what only a 32-bit VM cannot take; only the first
// failure is reported. Only -Xmx may not be 0: -Xms0 and -Xss0 pass.
std::optional<OptionProblem> sizeProblem(const WideString& option, bool for32Bit, bool only32Bit) {
    const std::optional<std::uint64_t> bytes = hotSpotSize(WideView(option).substr(4));
    const bool heap = !option.starts_with(u"-Xss");
    const std::string invalid = "HotSpot refuses it (\"Invalid " + std::string(sizeName(option)) + "\")";
    if (!bytes)
        return OptionProblem{Severity::error, option, invalid + ": a size is digits and one of k, m, g or t",
                             "write the size such as " + toUtf8(WideView(option).substr(0, 4)) + "512m"};
    if (option.starts_with(u"-Xmx") && *bytes == 0)
        return OptionProblem{Severity::error, option, invalid + ": the maximum heap cannot be 0",
                             "give a size such as -Xmx512m, or remove the option"};
    if (!heap && *bytes > largestStack)
        return OptionProblem{Severity::error, option, invalid + ": the largest stack is 1g",
                             "give a stack of at most 1g, such as -Xss4m"};
    if (!for32Bit)
        return std::nullopt;
    // 32-bit limits are errors only when no 64-bit runtime can take the options.
    const Severity severity = only32Bit ? Severity::error : Severity::warning;
    const std::string when = only32Bit ? "" : " (when the 32-bit launcher runs a 32-bit runtime itself)";
    // Example: -Xmx4g is one byte over what 32 bits count; -Xmx2g fits that count but fails the
    // next test, needing the whole 2 GB.
    if (heap && *bytes > largest32BitSize)
        return OptionProblem{severity, option, "a 32-bit VM refuses it" + when + ": the size exceeds what it can count",
                             "use less than 2g for a 32-bit runtime, or ship the 64-bit launcher"};
    if (heap && *bytes >= addressSpace32Bit)
        return OptionProblem{severity, option,
                             "a 32-bit VM cannot reserve it" + when + ": the process has 2 GB of address space",
                             "use less than 2g for a 32-bit runtime, or ship the 64-bit launcher"};
    // Stays a warning even when `only32Bit` holds: -Xss512m exceeds the 256m limit that eight
    // threads leave.
    if (!heap && *bytes > largest32BitStack)
        return OptionProblem{Severity::warning, option,
                             "every Java thread reserves " + sizeText(*bytes) +
                                 " of the 2 GB a 32-bit process has; the VM's own threads would not fit" + when,
                             "use a stack of at most " + sizeText(largest32BitStack) + " for a 32-bit runtime"};
    return std::nullopt;
}

bool isTypographicQuote(char16_t c) {
    return c == u'\u201C' || c == u'\u201D' || c == u'\u201E' || c == u'\u2018' || c == u'\u2019' || c == u'\u00AB' ||
           c == u'\u00BB';
}

// Every option the VM receives begins with "-"; anything else (typographic quotes pasted from a
// document around an option, a stray word) makes it refuse the whole set. "%NAME%" is expanded
// only after this, into what is not known here.
std::optional<OptionProblem> notAnOption(const WideString& option) {
    // Empty pieces and those starting with "%" pass here; the fix mentions plain quotes only when
    // the piece holds typographic ones.
    if (option.empty() || option.front() == u'-' || option.front() == u'%')
        return std::nullopt;
    const bool quotes = std::any_of(option.begin(), option.end(), isTypographicQuote);
    return OptionProblem{
        Severity::error, option,
        "not an option: the VM takes only options that begin with \"-\" and refuses the whole set (JNI_ERR): "
        "the launch stops with \"JNI exception: failed to create the Java VM\"",
        quotes ? "write it with plain quotes (\") or none, such as -Dname=value" : "begin it with \"-\", or remove it"};
}

// The module options the `java` command also takes as two arguments, name and value. The VM
// reads only the joined form ("--add-opens=java.base/java.lang=ALL-UNNAMED"), which the command
// builds for it; given the name alone it refuses the whole set.
constexpr WideView joinedModuleOptions[] = {u"--add-modules", u"--add-exports",        u"--add-opens",
                                            u"--add-reads",   u"--patch-module",       u"--limit-modules",
                                            u"--module-path", u"--upgrade-module-path"};

// `value`: the piece after the name, empty when none follows or it is another option.
OptionProblem moduleOptionInTwoPieces(const WideString& name, const WideString& value) {
    // With no value the fix shows "..." in its place: "--add-opens" alone gives "--add-opens=...".
    const WideString joined = name + u"=" + (value.empty() ? WideString(u"...") : value);
    return OptionProblem{Severity::error, value.empty() ? name : name + u" " + value,
                         "all runtimes refuse it (\"Unrecognized option: " + toUtf8(name) +
                             "\"): they take a module option and its value as one, joined by \"=\", which the java "
                             "command does for them: the launch stops with \"JNI exception: failed to create the "
                             "Java VM\"",
                         "write " + toUtf8(joined)};
}

} // namespace

// Reads an optional "0x", digits in that base, one optional unit letter and nothing after;
// overflow gives no size. Examples: "512m" gives 536870912, "0x10k" gives 16384. "0x" alone is
// read as decimal, so its "x" fails as a unit.
std::optional<std::uint64_t> hotSpotSize(WideView text) {
    int base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            break;
        const auto d = static_cast<std::uint64_t>(digit);
        // value * base + d stays within 64 bits exactly when value is at most (UINT64_MAX - d) /
        // base.
        if (value > (UINT64_MAX - d) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + d;
    }
    if (i == 0)
        return std::nullopt;
    std::uint64_t unit = 1;
    if (i < text.size()) {
        switch (asciiLower(text[i])) {
        case u'k':
            unit = kib;
            break;
        case u'm':
            unit = mib;
            break;
        case u'g':
            unit = gib;
            break;
        case u't':
            unit = gib * kib;
            break;
        default:
            return std::nullopt;
        }
        ++i;
    }
    if (i != text.size() || value > UINT64_MAX / unit)
        return std::nullopt;
    return value * unit;
}

std::vector<OptionProblem> vmOptionProblems(const WideString& text, bool for32Bit, bool only32Bit) {
    std::vector<OptionProblem> problems;
    const StringList options = splitVmParameters(text);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const WideString& option = options[i];
        // Only the bare name matches: "--add-opens=java.base/java.lang=ALL-UNNAMED" is a single
        // piece and passes.
        if (std::find(std::begin(joinedModuleOptions), std::end(joinedModuleOptions), option) !=
            std::end(joinedModuleOptions)) {
            // A following piece not starting with "-" is taken as the value and skipped, so it is
            // not reported again as no option.
            const bool valueFollows = i + 1 < options.size() && !options[i + 1].starts_with(u"-");
            problems.push_back(moduleOptionInTwoPieces(option, valueFollows ? options[++i] : WideString()));
            continue;
        }
        if (std::optional<OptionProblem> problem = notAnOption(option)) {
            problems.push_back(std::move(*problem));
            continue;
        }
        const bool size = option.starts_with(u"-Xmx") || option.starts_with(u"-Xms") || option.starts_with(u"-Xss");
        // "%NAME%" is expanded only after this: its size is not known here.
        if (!size || option.find(u'%') != WideString::npos)
            continue;
        std::optional<OptionProblem> problem =
            isMemoryShare(option) ? shareProblem(option) : sizeProblem(option, for32Bit, only32Bit);
        if (problem)
            problems.push_back(std::move(*problem));
    }
    return problems;
}

} // namespace vesk::pack
