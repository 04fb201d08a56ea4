#include "config/built_in_settings.h"

#include "config/split_text.h"
#include "platform/locale.h"

namespace vesk {

namespace {

// A header, after skipping control characters and blanks at both ends, is "[...]"; its name is
// everything between the first "[" and the last "]", untrimmed.
std::optional<WideString> sectionHeaderName(const WideString& line) {
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && line[first] <= 0x20)
        ++first;
    while (last > first && line[last - 1] <= 0x20)
        --last;
    if (last - first < 2 || line[first] != u'[' || line[last - 1] != u']')
        return std::nullopt;
    const std::size_t open = line.find(u'[');
    const std::size_t close = line.rfind(u']');
    return line.substr(open + 1, close - open - 1);
}

} // namespace

void BuiltInSettings::parse(const WideString& text) {
    sections_.clear();
    StringList lines = splitText(text, u"\r\n");
    if (!lines.empty() && !lines.front().empty() && lines.front().front() == u'\uFEFF')
        lines.front().erase(0, 1);
    for (const WideString& line : lines) {
        if (line.empty())
            continue;
        if (auto name = sectionHeaderName(line)) {
            sections_.push_back(Section{std::move(*name), {}});
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (sections_.empty() || equals == WideString::npos)
            continue;
        sections_.back().pairs.push_back(
            Pair{platform::trimmedOfSpace(line.substr(0, equals)), platform::trimmedOfSpace(line.substr(equals + 1))});
    }
}

std::optional<WideString> BuiltInSettings::lookup(const WideString& section, const WideString& key) const {
    for (const Section& candidate : sections_) {
        if (candidate.name != section)
            continue;
        for (const Pair& pair : candidate.pairs)
            if (pair.key == key)
                return pair.value;
        return std::nullopt; // later sections of the same name are never consulted
    }
    return std::nullopt;
}

WideString BuiltInSettings::getValue(const WideString& section, const WideString& key) const {
    return lookup(section, key).value_or(WideString{});
}

} // namespace vesk
