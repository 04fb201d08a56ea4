#include "core/registry_export.h"

namespace vesk {

namespace {

// The registry's own limits: longer names and deeper paths cannot be in an export of a real one.
constexpr std::size_t maxKeyNameLength = 255;
constexpr std::size_t maxValueNameLength = 16383;
constexpr std::size_t maxKeyDepth = 512;

constexpr std::uint32_t typeString = 1;
constexpr std::uint32_t typeExpandString = 2;
constexpr std::uint32_t typeDword = 4;
constexpr std::uint32_t typeMultiString = 7;

struct Hive {
    const char16_t* name;
    const char16_t* shortName;
};

constexpr Hive hives[] = {
    {u"HKEY_LOCAL_MACHINE", u"HKLM"}, {u"HKEY_CURRENT_USER", u"HKCU"},   {u"HKEY_USERS", u"HKU"},
    {u"HKEY_CLASSES_ROOT", u"HKCR"},  {u"HKEY_CURRENT_CONFIG", u"HKCC"},
};

WideView trimmed(WideView text) { return trimmedOf(text, isSpaceOrTab); }

// Keys and values are kept by their names in upper case, the order in which the registry lists them.
WideString upperCase(WideView text) {
    WideString upper(text);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return upper;
}

// The hive's full name for either spelling; empty for anything else.
WideString hiveName(WideView name) {
    for (const Hive& hive : hives)
        if (equalsAsciiNoCase(name, hive.name) || equalsAsciiNoCase(name, hive.shortName))
            return hive.name;
    return {};
}

// The components of a key path; empty components (a doubled or trailing "\") are dropped, as
// the registry editor drops them.
std::vector<WideView> components(WideView path) {
    std::vector<WideView> parts;
    while (!path.empty()) {
        const std::size_t end = path.find(u'\\');
        const WideView part = path.substr(0, end);
        if (!part.empty())
            parts.push_back(part);
        if (end == WideView::npos)
            break;
        path.remove_prefix(end + 1);
    }
    return parts;
}

// UTF-8 when the bytes are valid UTF-8, else ANSI, read as Latin-1.
WideString decodeNarrow(std::string_view bytes) {
    WideString text = fromUtf8(bytes);
    if (text.find(u'\uFFFD') == WideString::npos || bytes.find("\xEF\xBF\xBD") != std::string_view::npos)
        return text;
    text.clear();
    for (const char c : bytes)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

WideString decode(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return fromUtf16LeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return decodeNarrow(bytes);
}

void appendUtf16Le(std::vector<std::uint8_t>& data, WideView text) {
    for (const char16_t c : text) {
        data.push_back(static_cast<std::uint8_t>(c & 0xFF));
        data.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A hexadecimal number of 1 to 8 digits making up all of `text`.
bool parseHexNumber(WideView text, std::uint32_t& number) {
    if (text.empty() || text.size() > 8)
        return false;
    number = 0;
    for (const char16_t c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// "00,4a,ff": bytes of one or two hexadecimal digits, separated by commas; blanks around them.
bool parseHexBytes(WideView text, std::vector<std::uint8_t>& bytes) {
    text = trimmed(text);
    if (text.empty())
        return true;
    while (true) {
        const std::size_t comma = text.find(u',');
        std::uint32_t byte = 0;
        const WideView item = trimmed(text.substr(0, comma));
        if (item.size() > 2 || !parseHexNumber(item, byte))
            return false;
        bytes.push_back(static_cast<std::uint8_t>(byte));
        if (comma == WideView::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

// A quoted text at the start of `text` with its escapes resolved; `text` then holds what follows
// the closing quote. False when the quote is not closed.
bool parseQuoted(WideView& text, WideString& result) {
    result.clear();
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            text.remove_prefix(i + 1);
            return true;
        }
        if (c != u'\\' || i + 1 == text.size()) {
            result.push_back(c);
            continue;
        }
        const char16_t next = text[++i];
        switch (next) {
        case u'\\':
        case u'"':
            result.push_back(next);
            break;
        case u'n':
            result.push_back(u'\n');
            break;
        case u'r':
            result.push_back(u'\r');
            break;
        case u'0':
            result.push_back(u'\0');
            break;
        default: // not an escape the editor writes: kept as it stands
            result.push_back(c);
            result.push_back(next);
            break;
        }
    }
    return false;
}

std::string lineError(std::size_t line, std::string_view what) {
    return "line " + std::to_string(line) + ": " + std::string(what);
}

// One value line's data after its "=": false when it has none of the forms an export writes.
// `deleted` is set for "-", which removes the value.
bool parseData(WideView text, bool unicodeFile, ExportedValue& value, bool& deleted) {
    text = trimmed(text);
    deleted = false;
    if (text == u"-") {
        deleted = true;
        return true;
    }
    if (!text.empty() && text.front() == u'"') {
        WideString string;
        if (!parseQuoted(text, string) || !trimmed(text).empty())
            return false;
        value.type = typeString;
        appendUtf16Le(value.data, string);
        appendUtf16Le(value.data, WideView(u"\0", 1));
        return true;
    }
    const std::size_t colon = text.find(u':');
    if (colon == WideView::npos)
        return false;
    const WideString form = upperCase(trimmed(text.substr(0, colon)));
    const WideView rest = text.substr(colon + 1);
    if (form == u"DWORD") {
        std::uint32_t number = 0;
        if (!parseHexNumber(trimmed(rest), number))
            return false;
        value.type = typeDword;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<std::uint8_t>(number >> shift));
        return true;
    }
    if (form == u"HEX") {
        value.type = 3;
    } else if (form.size() > 5 && form.compare(0, 4, u"HEX(") == 0 && form.back() == u')') {
        if (!parseHexNumber(WideView(form).substr(4, form.size() - 5), value.type))
            return false;
    } else {
        return false;
    }
    if (!parseHexBytes(rest, value.data))
        return false;
    // An ANSI export holds text values' bytes in the ANSI code page; the registry holds UTF-16.
    if (!unicodeFile && (value.type == typeString || value.type == typeExpandString || value.type == typeMultiString)) {
        WideString widened;
        for (const std::uint8_t byte : value.data)
            widened.push_back(byte);
        value.data.clear();
        appendUtf16Le(value.data, widened);
    }
    return true;
}

} // namespace

const ExportedKey* ExportedKey::subkey(WideView name) const {
    const auto found = subkeys_.find(upperCase(name));
    return found == subkeys_.end() ? nullptr : found->second.get();
}

StringList ExportedKey::subkeyNames() const {
    StringList names;
    for (const auto& entry : subkeys_)
        names.push_back(entry.second->name_);
    return names;
}

const ExportedValue* ExportedKey::value(WideView name) const {
    const auto found = values_.find(upperCase(name));
    return found == values_.end() ? nullptr : &found->second;
}

ExportedKey* ExportedKey::addSubkey(const WideString& name) {
    std::unique_ptr<ExportedKey>& slot = subkeys_[upperCase(name)];
    if (!slot) {
        slot = std::make_unique<ExportedKey>();
        slot->name_ = name;
    }
    return slot.get();
}

ExportedKey* RegistryExport::createKey(WideView path, std::string& error) {
    const std::vector<WideView> parts = components(path);
    const WideString hive = parts.empty() ? WideString() : hiveName(parts.front());
    if (hive.empty()) {
        error = "the key does not begin with a hive such as HKEY_LOCAL_MACHINE";
        return nullptr;
    }
    if (parts.size() > maxKeyDepth) {
        error = "the key is nested deeper than the registry allows";
        return nullptr;
    }
    ExportedKey* key = roots_.addSubkey(hive);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].size() > maxKeyNameLength) {
            error = "a key name is longer than the registry allows";
            return nullptr;
        }
        key = key->addSubkey(WideString(parts[i]));
    }
    return key;
}

const ExportedKey* RegistryExport::find(WideView path) const {
    const std::vector<WideView> parts = components(path);
    if (parts.empty())
        return nullptr;
    const ExportedKey* key = roots_.subkey(hiveName(parts.front()));
    for (std::size_t i = 1; key && i < parts.size(); ++i)
        key = key->subkey(parts[i]);
    return key;
}

bool RegistryExport::add(std::string_view bytes, std::string& error) {
    if (bytes.size() > maxFileSize) {
        error = "larger than any registry export (" + std::to_string(maxFileSize / (1024 * 1024)) + " MiB)";
        return false;
    }
    const WideString text = decode(bytes);
    WideView rest = text;
    std::size_t lineNumber = 0;
    const auto nextLine = [&rest, &lineNumber]() {
        ++lineNumber;
        const std::size_t end = rest.find_first_of(u"\r\n");
        const WideView line = rest.substr(0, end);
        if (end == WideView::npos) {
            rest = {};
        } else {
            const bool crlf = rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n';
            rest.remove_prefix(end + (crlf ? 2 : 1));
        }
        return line;
    };

    bool unicodeFile = false;
    bool headerSeen = false;
    ExportedKey* key = nullptr;
    bool inDeletedKey = false;
    while (!rest.empty()) {
        const std::size_t firstLine = lineNumber + 1;
        WideString line(trimmed(nextLine()));
        // A line ending in "\" goes on in the next one (long hex data is wrapped so).
        while (!line.empty() && line.back() == u'\\' && line.front() != u';' && !rest.empty()) {
            line.pop_back();
            line += trimmed(nextLine());
        }
        if (line.empty() || line.front() == u';')
            continue;
        if (!headerSeen) {
            if (line == u"Windows Registry Editor Version 5.00") {
                unicodeFile = true;
            } else if (line != u"REGEDIT4") {
                error = lineError(firstLine, "not a registry export (it begins with neither \"Windows Registry "
                                             "Editor Version 5.00\" nor \"REGEDIT4\")");
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (line.front() == u'[') {
            if (line.back() != u']') {
                error = lineError(firstLine, "a key line without its closing \"]\"");
                return false;
            }
            const WideView path = WideView(line).substr(1, line.size() - 2);
            inDeletedKey = !path.empty() && path.front() == u'-';
            key = nullptr;
            if (inDeletedKey)
                continue;
            std::string why;
            key = createKey(path, why);
            if (!key) {
                error = lineError(firstLine, why);
                return false;
            }
            ++keyCount_;
            continue;
        }
        if (inDeletedKey)
            continue;
        if (!key) {
            error = lineError(firstLine, "a value before the first key");
            return false;
        }
        WideView entry = line;
        WideString name;
        if (entry.front() == u'@') {
            entry.remove_prefix(1);
        } else if (entry.front() != u'"' || !parseQuoted(entry, name)) {
            error = lineError(firstLine, "neither a key, a value nor a comment");
            return false;
        }
        if (name.size() > maxValueNameLength) {
            error = lineError(firstLine, "a value name longer than the registry allows");
            return false;
        }
        entry = trimmed(entry);
        ExportedValue value;
        bool deleted = false;
        if (entry.empty() || entry.front() != u'=' || !parseData(entry.substr(1), unicodeFile, value, deleted)) {
            error = lineError(firstLine, "value data of none of the forms an export writes");
            return false;
        }
        if (deleted)
            key->values_.erase(upperCase(name));
        else
            key->values_[upperCase(name)] = std::move(value);
    }
    if (!headerSeen) {
        error = "empty: not a registry export";
        return false;
    }
    return true;
}

} // namespace vesk
