/*
 * Lists an INI file's sections and key names with their line numbers. decoded turns the bytes into
 * UTF-16 text, and listIniText walks that text line by line, skipping blanks and comments, opening
 * a section at each header and adding every other line as a key of the latest section.
 */
#include "pack/ini_listing.h"

#include "platform/locale.h"

namespace vesk::pack {

namespace {

WideView trimmed(WideView text) { return trimmedOf(text, isProfileBlank); }

WideString decoded(const std::string& bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return fromUtf8(std::string_view(bytes).substr(3));
    if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0) {
        std::string units = bytes.substr(2);
        // A big-endian file has each byte pair swapped so that both byte orders decode as
        // little-endian.
        if (bytes[0] == '\xFE')
            for (std::size_t i = 0; i + 1 < units.size(); i += 2)
                std::swap(units[i], units[i + 1]);
        return fromUtf16LeBytes(reinterpret_cast<const std::uint8_t*>(units.data()), units.size());
    }
    return platform::fromAnsi(bytes);
}

} // namespace

std::vector<IniSectionLines> listIniText(const std::string& bytes) {
    std::vector<IniSectionLines> sections{{{}, 0, {}}};
    const WideString text = decoded(bytes);
    std::size_t number = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t stop = text.find_first_of(u"\r\n", start);
        if (stop == WideString::npos)
            stop = text.size();
        ++number;
        const WideView line = trimmed(WideView(text).substr(start, stop - start));
        if (stop < text.size() && text[stop] == u'\r' && stop + 1 < text.size() && text[stop + 1] == u'\n')
            ++stop;
        start = stop + 1;
        if (line.empty() || line.front() == u';')
            continue;
        const std::size_t close = line.rfind(u']');
        // A header's name is what lies before its last "]", trimmed, and anything after that
        // bracket is ignored. A key is named by what precedes its first "=", or by the whole line
        // when it has no "=".
        if (line.front() == u'[' && close != WideView::npos) {
            sections.push_back({WideString(trimmed(line.substr(1, close - 1))), number, {}});
            continue;
        }
        const std::size_t equals = line.find(u'=');
        sections.back().keys.push_back({WideString(trimmed(line.substr(0, equals))), number, equals != WideView::npos});
    }
    if (sections.front().keys.empty())
        sections.erase(sections.begin());
    return sections;
}

} // namespace vesk::pack
