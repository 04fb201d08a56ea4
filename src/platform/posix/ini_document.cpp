#include "platform/posix/ini_document.h"

namespace vesk {
namespace {

constexpr WideView kLineBreak = u"\r\n";

WideView trim(WideView text) { return trimmedOf(text, isProfileBlank); }

// A simple case fold: ASCII, Latin-1, Latin Extended-A, Greek, basic Cyrillic and full-width Latin letters,
// which covers the names that settings files hold. Letters whose case mapping depends on the language (the
// dotted and dotless i) are left alone.
char16_t foldCase(char16_t c) {
    if (c < 0x80)
        return asciiLower(c);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131) {
        bool upperIsEven = c <= 0x137 || (c >= 0x14A && c <= 0x177);
        bool upperIsOdd = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        if ((upperIsEven && c % 2 == 0) || (upperIsOdd && c % 2 == 1))
            return static_cast<char16_t>(c + 1);
        return c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0xFF21 && c <= 0xFF3A)
        return static_cast<char16_t>(c + 0x20);
    return c;
}

bool sameName(WideView a, WideView b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

enum class LineKind { Blank, Comment, Header, Key };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    WideView name;                 // the section of a header, the key of a key line
    std::optional<WideView> value; // none for a key line without "="
};

ParsedLine parseLine(WideView text) {
    WideView line = trim(text);
    if (line.empty())
        return {};
    if (line.front() == u';')
        return {LineKind::Comment, {}, {}};
    if (line.front() == u'[') {
        std::size_t close = line.rfind(u']');
        if (close != WideView::npos)
            return {LineKind::Header, trim(line.substr(1, close - 1)), {}};
        // Without a closing bracket the line is read like any other line of the section.
    }
    std::size_t equals = line.find(u'=');
    if (equals == WideView::npos)
        return {LineKind::Key, line, {}};
    return {LineKind::Key, trim(line.substr(0, equals)), trim(line.substr(equals + 1))};
}

// What the reader returns for a stored value: the text up to a NUL, without one pair of enclosing quotes.
WideString readerValue(WideView value) {
    value = value.substr(0, value.find(u'\0'));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return WideString(value);
}

WideString fromLatin1(std::string_view bytes) {
    WideString text;
    text.reserve(bytes.size());
    for (char byte : bytes)
        text.push_back(static_cast<unsigned char>(byte));
    return text;
}

void appendLatin1(std::string& out, WideView text) {
    for (char16_t c : text)
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
}

void appendUtf16(std::string& out, WideView text, bool bigEndian) {
    for (char16_t c : text) {
        char low = static_cast<char>(c & 0xFF);
        char high = static_cast<char>(c >> 8);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
}

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

} // namespace

IniDocument IniDocument::decode(std::string_view bytes, AnsiCodePage codePage) {
    IniDocument document;
    WideString text;
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        document.encoding_ = IniEncoding::Utf8Bom;
        text = fromUtf8(bytes.substr(3));
    } else if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        bool bigEndian = bytes[0] == '\xFE';
        document.encoding_ = bigEndian ? IniEncoding::Utf16BeBom : IniEncoding::Utf16LeBom;
        std::string units(bytes.substr(2));
        if (bigEndian)
            for (std::size_t i = 0; i + 1 < units.size(); i += 2)
                std::swap(units[i], units[i + 1]);
        text = fromUtf16LeBytes(reinterpret_cast<const std::uint8_t*>(units.data()), units.size());
    } else {
        text = codePage == AnsiCodePage::Utf8 ? fromUtf8(bytes) : fromLatin1(bytes);
    }

    // A lone CR ends a line as well as LF and CR LF do.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find_first_of(u"\r\n", start);
        if (stop == WideString::npos) {
            document.lines_.push_back({text.substr(start), {}});
            break;
        }
        WideView ending = kLineBreak;
        if (text[stop] == u'\n')
            ending = u"\n";
        else if (stop + 1 == text.size() || text[stop + 1] != u'\n')
            ending = u"\r";
        document.lines_.push_back({text.substr(start, stop - start), ending});
        start = stop + ending.size();
    }
    return document;
}

std::string IniDocument::encode(AnsiCodePage codePage) const {
    std::string out;
    switch (encoding_) {
    case IniEncoding::Utf8Bom:
        out = "\xEF\xBB\xBF";
        break;
    case IniEncoding::Utf16LeBom:
        out = "\xFF\xFE";
        break;
    case IniEncoding::Utf16BeBom:
        out = "\xFE\xFF";
        break;
    case IniEncoding::Ansi:
        break;
    }
    for (const Line& line : lines_) {
        for (WideView part : {WideView(line.text), line.ending}) {
            if (encoding_ == IniEncoding::Utf16LeBom || encoding_ == IniEncoding::Utf16BeBom)
                appendUtf16(out, part, encoding_ == IniEncoding::Utf16BeBom);
            else if (encoding_ == IniEncoding::Ansi && codePage == AnsiCodePage::Latin1)
                appendLatin1(out, part);
            else
                out += toUtf8(part);
        }
    }
    return out;
}

std::optional<IniDocument::Section> IniDocument::findSection(WideView name) const {
    name = trim(name);
    // The lines before the first header belong to a section without a name; a later section of a name already
    // seen is never consulted.
    std::optional<std::size_t> begin;
    if (name.empty())
        begin = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        ParsedLine line = parseLine(lines_[i].text);
        if (line.kind != LineKind::Header)
            continue;
        if (begin)
            return Section{*begin, i};
        if (sameName(line.name, name))
            begin = i + 1;
    }
    if (begin)
        return Section{*begin, lines_.size()};
    return std::nullopt;
}

std::optional<WideString> IniDocument::find(WideView section, WideView key) const {
    key = trim(key);
    if (key.empty())
        return std::nullopt;
    std::optional<Section> range = findSection(section);
    if (!range)
        return std::nullopt;
    for (std::size_t i = range->begin; i < range->end; ++i) {
        ParsedLine line = parseLine(lines_[i].text);
        if (line.kind == LineKind::Key && sameName(line.name, key))
            return line.value ? std::optional<WideString>(readerValue(*line.value)) : std::nullopt;
    }
    return std::nullopt;
}

StringList IniDocument::sectionNames() const {
    StringList names;
    for (const Line& line : lines_)
        if (ParsedLine parsed = parseLine(line.text); parsed.kind == LineKind::Header && !parsed.name.empty())
            names.emplace_back(parsed.name);
    return names;
}

StringList IniDocument::keyNames(WideView section) const {
    StringList names;
    if (std::optional<Section> range = findSection(section))
        for (std::size_t i = range->begin; i < range->end; ++i)
            if (ParsedLine line = parseLine(lines_[i].text); line.kind == LineKind::Key)
                names.emplace_back(line.name);
    return names;
}

void IniDocument::set(WideView section, WideView key, WideView value) {
    section = trim(section);
    key = trim(key);
    value = trim(value);

    auto insertLine = [this](std::size_t at, WideString text) {
        // The line before may be the file's last line without a line break.
        if (at > 0 && lines_[at - 1].ending.empty())
            lines_[at - 1].ending = kLineBreak;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), kLineBreak});
    };

    std::optional<Section> range = findSection(section);
    if (!range) {
        insertLine(lines_.size(), u"[" + WideString(section) + u"]");
        insertLine(lines_.size(), WideString(key) + u"=" + WideString(value));
        return;
    }
    std::size_t afterLastKey = range->begin;
    for (std::size_t i = range->begin; i < range->end; ++i) {
        ParsedLine line = parseLine(lines_[i].text);
        if (line.kind != LineKind::Key)
            continue;
        if (sameName(line.name, key)) {
            // The key keeps the spelling it has in the file.
            lines_[i].text = WideString(line.name) + u"=" + WideString(value);
            return;
        }
        afterLastKey = i + 1;
    }
    // After the section's last key, so that blank lines and comments that lead into the next section stay there.
    insertLine(afterLastKey, WideString(key) + u"=" + WideString(value));
}

} // namespace vesk
