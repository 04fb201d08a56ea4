#include "pack/name_suggestion.h"

#include <algorithm>
#include <vector>

namespace vesk::pack {

namespace {

// The edit distance of the two, or any number above `limit` once it is sure to be larger: a row
// whose every entry is above the limit only grows. (Plain arithmetic on the row's own memory: the
// check of a file of many unknown names runs this for each, also in unoptimised builds.)
std::size_t editDistance(WideView a, WideView b, std::size_t limit = static_cast<std::size_t>(-1) - 1) {
    std::vector<std::size_t> cells(b.size() + 1);
    std::size_t* const row = cells.data();
    const char16_t* const first = a.data();
    const char16_t* const second = b.data();
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t least = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t inserted = row[j - 1] < above ? row[j - 1] + 1 : above + 1;
            const std::size_t changed = diagonal + (first[i - 1] == second[j - 1] ? 0 : 1);
            row[j] = changed < inserted ? changed : inserted;
            diagonal = above;
            least = row[j] < least ? row[j] : least;
        }
        if (least > limit)
            return limit + 1;
    }
    return row[b.size()];
}

std::vector<WideString> wordsOf(WideView text) {
    std::vector<WideString> words;
    WideString word;
    for (char16_t c : asciiLowerCase(text)) {
        if (c == u' ' || c == u'_' || c == u'-' || c == u'.') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

std::size_t sharedWords(const std::vector<WideString>& first, WideView b) {
    const std::vector<WideString> second = wordsOf(b);
    return static_cast<std::size_t>(std::count_if(first.begin(), first.end(), [&](const WideString& word) {
        return std::find(second.begin(), second.end(), word) != second.end();
    }));
}

} // namespace

std::optional<WideString> closestName(WideView name, std::span<const WideString> candidates) {
    for (const WideString& candidate : candidates)
        if (equalsAsciiNoCase(candidate, name))
            return candidate;
    const WideString wanted = asciiLowerCase(name);
    const WideString* best = nullptr;
    std::size_t bestDistance = 0;
    for (const WideString& candidate : candidates) {
        // The distance is at least the difference in length: a long name costs no comparison.
        const std::size_t limit = std::max<std::size_t>(1, candidate.size() / 3);
        if (std::max(wanted.size(), candidate.size()) - std::min(wanted.size(), candidate.size()) > limit)
            continue;
        const std::size_t distance = editDistance(wanted, asciiLowerCase(candidate), limit);
        if (distance <= limit && (!best || distance < bestDistance)) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    if (best)
        return *best;
    std::size_t bestShared = 0;
    const std::vector<WideString> words = wordsOf(name);
    for (const WideString& candidate : candidates) {
        const std::size_t shared = sharedWords(words, candidate);
        if (shared == 0 || shared < bestShared)
            continue;
        const std::size_t distance = editDistance(wanted, asciiLowerCase(candidate));
        if (shared > bestShared || distance < bestDistance) {
            best = &candidate;
            bestShared = shared;
            bestDistance = distance;
        }
    }
    if (best)
        return *best;
    return std::nullopt;
}

} // namespace vesk::pack
