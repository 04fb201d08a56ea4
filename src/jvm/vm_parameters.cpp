/*
 * Reads the Virtual Machine Parameters setting into VM options. splitVmParameters cuts the text at
 * blanks outside quoted parts, found by vmParameterEnd, and strips quote pairs with
 * unquoteVmParameter. appendVmParameters rewrites each memory share (-Xms, -Xmx or -Xss ending in
 * P or T) into a size in K taken from memory figures. It records the byte value of any -Xss token
 * as the Java thread's stack size. When the context carries a launcher image, the figures follow
 * that image's bitness and each share is traced as a rule.
 */
#include "jvm/vm_parameters.h"

#include "platform/module.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

#include <algorithm>
#include <array>

namespace vesk {

namespace {

constexpr char16_t blank = u' ';
constexpr char16_t quote = u'"';

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

struct Numbers {
    std::array<std::uint64_t, 3> values{};
    // "50:256:1024" gives values 50, 256, 1024 and a count of 3.
    int count = 0; // numbers present, including ones beyond the third
};

// Digits build the current number, ":" starts the next; anything else is skipped.
Numbers readNumbers(const WideString& text, std::size_t from, std::size_t to) {
    Numbers numbers;
    std::size_t index = 0;
    bool started = false;
    // Digits past the third number are read but not stored.
    for (std::size_t i = from; i < to; ++i) {
        const char16_t c = text[i];
        if (c == u':') {
            ++index;
            started = true;
        } else if (isDigit(c)) {
            if (index < numbers.values.size())
                numbers.values[index] = numbers.values[index] * 10 + (c - u'0');
            started = true;
        }
    }
    // A text with no digit or colon counts 0; otherwise the count is the colons plus one, e.g. "7"
    // gives 1 and "1:2" gives 2.
    numbers.count = started ? static_cast<int>(index) + 1 : 0;
    return numbers;
}

// For "-Xmx50P" this is 4, so the prefix "-Xmx" is kept as it stands.
std::size_t numbersStart(const WideString& token) {
    for (std::size_t i = 0; i < token.size(); ++i)
        if (isDigit(token[i]) || token[i] == u':')
            return i;
    return token.size();
}

} // namespace

// For `-Dp="a b" -X` from 0, the blank inside the quotes is passed over and the token ends at the
// blank after the closing quote, index 9.
std::size_t vmParameterEnd(const WideString& text, std::size_t start) {
    std::size_t position = start;
    for (;;) {
        const std::size_t space = text.find(blank, position);
        const std::size_t open = text.find(quote, position);
        if (open == WideString::npos)
            return space == WideString::npos ? text.size() : space;
        // A quote with no blank after it makes the rest of the text one token.
        if (space == WideString::npos)
            return text.size();
        if (space < open)
            return space;
        const std::size_t close = text.find(quote, open + 1);
        if (close == WideString::npos)
            return space; // an unmatched quote does not protect blanks
        std::size_t end = close + 1;
        // A quote right after the closing one belongs to this pair, so it does not open a new
        // quoted part.
        if (end < text.size() && text[end] == quote)
            ++end;
        position = end;
    }
}

// Runs of blanks produce no empty tokens; an empty or all-blank text gives an empty list.
StringList splitVmParameters(const WideString& text) {
    StringList tokens;
    std::size_t position = 0;
    for (;;) {
        while (position < text.size() && text[position] == blank)
            ++position;
        if (position >= text.size())
            return tokens;
        const std::size_t end = vmParameterEnd(text, position);
        tokens.push_back(unquoteVmParameter(text.substr(position, end - position)));
        position = end;
    }
}

// `-Dp="a b"` becomes `-Dp=a b`. `"x""` becomes `x"`: the pair runs to the second closing quote
// and keeps the first one as inner text.
WideString unquoteVmParameter(WideString token) {
    std::size_t position = 0;
    for (;;) {
        const std::size_t open = token.find(quote, position);
        if (open == WideString::npos)
            return token;
        const std::size_t close = token.find(quote, open + 1);
        // An unmatched quote is kept as a literal character.
        if (close == WideString::npos)
            return token;
        std::size_t pairEnd = close;
        if (close + 1 < token.size() && token[close + 1] == quote)
            pairEnd = close + 1;
        const WideString inner = token.substr(open + 1, pairEnd - open - 1);
        token.replace(open, pairEnd - open + 1, inner);
        // Searching resumes after the inserted text, so a quote kept from a doubled pair is not
        // read again as an opening quote.
        position = open + inner.size();
    }
}

bool isMemoryShare(const WideString& token) {
    // The shortest accepted token has one character after the four-character name, e.g. "-XmxP".
    if (token.size() < 5)
        return false;
    const WideView name = WideView(token).substr(0, 4);
    if (name != u"-Xms" && name != u"-Xmx" && name != u"-Xss")
        return false;
    const char16_t unit = token.back();
    return unit == u'P' || unit == u'p' || unit == u'T' || unit == u't';
}

// -Xmx50:256:1024P with 8 GB of physical memory: baseKb 8388608, half is 4194304, capped at
// 1024*1024 = 1048576, so "-Xmx1048576K". The lower bound is applied last, so it wins if the two
// bounds conflict; a bound of 0 has no effect.
WideString applyMemoryShare(const WideString& token, const platform::MemoryStatus& memory) {
    const std::size_t start = numbersStart(token);
    // The unit letter is left out of the numbers.
    const Numbers numbers = readNumbers(token, start, token.size() - 1);
    const std::uint64_t percentage = numbers.values[0];
    const std::uint64_t lowerMb = numbers.values[1];
    const std::uint64_t upperMb = numbers.values[2];

    const char16_t unit = token.back();
    const std::uint64_t base = (unit == u'P' || unit == u'p') ? memory.totalPhysical : memory.availableVirtual;
    const std::uint64_t baseKb = base / 1024;
    const double factor = static_cast<double>(percentage) * 0.01;
    auto sizeKb = static_cast<std::int64_t>(static_cast<double>(baseKb) * factor);
    if (upperMb != 0 && sizeKb > static_cast<std::int64_t>(upperMb * 1024))
        sizeKb = static_cast<std::int64_t>(upperMb * 1024);
    if (static_cast<std::int64_t>(lowerMb * 1024) > sizeKb)
        sizeKb = static_cast<std::int64_t>(lowerMb * 1024);
    return token.substr(0, start) + decimalText(sizeKb) + u"K";
}

std::uint32_t parseStackSize(const WideString& value) {
    // The value must start with a digit; other letters inside it are skipped, so "5x2k" reads as
    // 52 K.
    if (value.empty() || !isDigit(value.front()))
        return 0;
    const Numbers numbers = readNumbers(value, 0, value.size());
    // A colon makes the count 2 or more, and such a value reads as 0.
    if (numbers.count != 1)
        return 0;
    std::uint32_t unit = 1;
    switch (value.back()) {
    case u'G':
    case u'g':
        unit = 1073741824;
        break;
    case u'M':
    case u'm':
        unit = 1048576;
        break;
    case u'K':
    case u'k':
        unit = 1024;
        break;
    default:
        break;
    }
    // "512k" gives 524288; a last character that is not a known unit leaves the number in bytes.
    return static_cast<std::uint32_t>(numbers.values[0]) * unit;
}

namespace {

// A 32-bit Windows process that is not large-address aware, as the launcher is, reads at most 2 GB
// of physical memory; its user address space is 2 GB, a 64-bit one's 128 TB (less the guard
// regions at either end).
constexpr std::uint64_t windows32MemoryLimit = 0x7FFFFFFF;
constexpr std::uint64_t windows32AddressSpace = 0x7FFE0000;
constexpr std::uint64_t windows64AddressSpace = 0x7FFFFFFE0000;

// True when the context carries a launcher image path; shares are then sized and traced for that
// image's machine.
bool isExplained(const LaunchContext& context) { return !context.launcherImage.path.empty(); }

// The figures an explained launcher would read on this machine, by its own bitness rather than the
// tool's, so that every build of the tool gives the same answer. The address space left to it is
// not known here: its whole user space stands in.
platform::MemoryStatus explainedLauncherMemory(const LaunchContext& context) {
    platform::MemoryStatus memory = platform::machineMemoryStatus();
    const std::uint16_t machine = context.launcherImage.machine;
    // Machines that are not Windows keep this machine's figures unchanged.
    if (platform::isWindowsMachine(machine)) {
        const bool narrow = platform::isI386Machine(machine);
        memory.availableVirtual = narrow ? windows32AddressSpace : windows64AddressSpace;
        if (narrow)
            memory.totalPhysical = std::min(memory.totalPhysical, windows32MemoryLimit);
    }
    return memory;
}

// What the launch would make of a share on the customer's machine, said as its rule.
void traceMemoryShare(const LaunchContext& context, const WideString& token, const WideString& here) {
    // "-Xmx50:256P" is traced as "50% of its physical memory, at least 256 MB".
    const std::size_t start = numbersStart(token);
    const Numbers numbers = readNumbers(token, start, token.size() - 1);
    const bool physical = token.back() == u'P' || token.back() == u'p';
    WideString rule =
        decimalText(static_cast<std::int64_t>(numbers.values[0])) +
        (physical ? u"% of its physical memory" : u"% of the address space left to the launcher's process");
    if (numbers.values[1] != 0)
        rule += u", at least " + decimalText(static_cast<std::int64_t>(numbers.values[1])) + u" MB";
    if (numbers.values[2] != 0)
        rule += u", at most " + decimalText(static_cast<std::int64_t>(numbers.values[2])) + u" MB";
    if (platform::isI386Machine(context.launcherImage.machine) &&
        platform::isWindowsMachine(context.launcherImage.machine))
        rule += physical ? u" (this 32-bit launcher reads at most 2 GB of it)"
                         : u" (at most 2 GB for this 32-bit launcher)";
    trace::line({u"memory share ", token, u": depends on the customer's machine: ", rule,
                 u"; with this machine's memory: ", here});
}

} // namespace

// Options keep the order of the text.
void appendVmParameters(LaunchContext& context, const WideString& text, StringList& options) {
    for (WideString& token : splitVmParameters(text)) {
        if (isMemoryShare(token)) {
            // The share is kept as written, because the trace states it beside the size it was
            // turned into.
            const WideString share = token;
            token = applyMemoryShare(token, isExplained(context) ? explainedLauncherMemory(context)
                                                                 : platform::memoryStatus());
            if (isExplained(context))
                traceMemoryShare(context, share, token);
        }
        // The check runs after a share was rewritten, so "-Xss" then carries a size in K; a later
        // -Xss replaces the stack size from an earlier one.
        if (token.rfind(u"-Xss", 0) == 0)
            context.vm.javaThreadStackSize = parseStackSize(token.substr(4));
        options.push_back(std::move(token));
    }
}

} // namespace vesk
