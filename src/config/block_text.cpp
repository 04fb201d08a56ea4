#include "config/block_text.h"

#include "config/split_text.h"
#include "platform/locale.h"

#include <algorithm>
#include <set>

namespace vesk {

namespace {

bool isControlOrBlank(char16_t c) { return c <= 0x20; }

// A header, after skipping control characters and blanks at both ends, is "[...]"; its name is
// everything between the first "[" and the last "]", untrimmed.
bool headerName(const WideString& line, WideString& name) {
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && isControlOrBlank(line[first]))
        ++first;
    while (last > first && isControlOrBlank(line[last - 1]))
        --last;
    if (last - first < 2 || line[first] != u'[' || line[last - 1] != u']')
        return false;
    const std::size_t open = line.find(u'[');
    const std::size_t close = line.rfind(u']');
    name = line.substr(open + 1, close - open - 1);
    return true;
}

// Nothing a reader would miss: only blanks, control characters and what counts as space.
bool isBlankLine(const WideString& line) {
    return std::all_of(line.begin(), line.end(),
                       [](char16_t c) { return isControlOrBlank(c) || platform::isSpaceCharacter(c); });
}

} // namespace

BlockText parseBlockText(const WideString& text) {
    BlockText block;
    StringList lines = splitText(text, u"\r\n");
    if (!lines.empty() && !lines.front().empty() && lines.front().front() == u'\uFEFF')
        lines.front().erase(0, 1);
    // The names seen so far, of sections and of the last section's keys: a set each, so that a text
    // of many sections or keys is read in one pass. (Ordered sets: the launcher reads its block
    // with this parser, and a hash set's machinery would add more to it than the trees it has.)
    std::set<WideString> sectionNames, keysOfSection;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const WideString& line = lines[index];
        const std::size_t number = index + 1;
        if (line.empty())
            continue;
        WideString name;
        if (headerName(line, name)) {
            const bool repeated = !sectionNames.insert(name).second;
            keysOfSection.clear();
            block.sections.push_back(BlockSection{std::move(name), number, repeated, {}});
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (block.sections.empty() || equals == WideString::npos) {
            if (!isBlankLine(line))
                block.ignored.push_back(
                    {line, number,
                     block.sections.empty() ? IgnoredLineReason::beforeFirstSection : IgnoredLineReason::noEquals});
            continue;
        }
        BlockSection& section = block.sections.back();
        WideString key = platform::trimmedOfSpace(WideView(line).substr(0, equals));
        const bool repeated = !keysOfSection.insert(key).second;
        section.pairs.push_back(
            BlockPair{std::move(key), platform::trimmedOfSpace(WideView(line).substr(equals + 1)), number, repeated});
    }
    return block;
}

const BlockPair* findBlockPair(const BlockText& block, WideView section, WideView key) {
    for (const BlockSection& candidate : block.sections) {
        if (candidate.name != section)
            continue;
        for (const BlockPair& pair : candidate.pairs)
            if (pair.key == key)
                return &pair;
        return nullptr; // later sections of the same name are never consulted
    }
    return nullptr;
}

} // namespace vesk
