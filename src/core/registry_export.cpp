#include "core/registry_export.h"

#include <algorithm>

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

// Names compare, and subkeys are listed, by their ASCII letters in upper case, as the registry
// does.
char16_t folded(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The text with its ASCII letters in upper case: the forms of value data are written in either.
WideString upperCase(WideView text) {
    WideString upper(text);
    for (char16_t& c : upper)
        c = folded(c);
    return upper;
}

// The hive's full name for either spelling; empty for anything else.
WideView hiveName(WideView name) {
    for (const Hive& hive : hives)
        if (equalsAsciiNoCase(name, hive.name) || equalsAsciiNoCase(name, hive.shortName))
            return hive.name;
    return {};
}

// The components of a key path into `parts`; empty components (a doubled or trailing "\") are
// dropped, as the registry editor drops them.
void components(WideView path, std::vector<WideView>& parts) {
    parts.clear();
    while (!path.empty()) {
        const std::size_t end = path.find(u'\\');
        const WideView part = path.substr(0, end);
        if (!part.empty())
            parts.push_back(part);
        if (end == WideView::npos)
            break;
        path.remove_prefix(end + 1);
    }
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

// The first name of a label ("Software" of "Software\JavaSoft").
WideView firstName(WideView label) { return label.substr(0, label.find(u'\\')); }

// Where the name that begins at `at` of a label ends: at the next "\" or the label's end.
std::uint32_t nameEnd(WideView label, std::uint32_t at) {
    const std::size_t separator = label.find(u'\\', at);
    return static_cast<std::uint32_t>(separator == WideView::npos ? label.size() : separator);
}

// Finishes a hash: every bit of the input reaches every bit of the result.
std::uint64_t mixed(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    return value ^ (value >> 33);
}

// The slot of an index that holds the entry `matches` accepts, or the free one where it would go.
// An entry whose name hashes otherwise is passed over without reading its name.
template <typename Index, typename Matches> std::size_t probe(const Index& index, std::uint32_t hash, Matches matches) {
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
        if (index.slots[slot] == 0 || (index.hashes[slot] == hash && matches(index.slots[slot] - 1)))
            return slot;
}

} // namespace

WideString ExportedKey::name() const {
    const WideView label = owner_->label(node_).substr(0, end_);
    const std::size_t separator = label.rfind(u'\\');
    return WideString(separator == WideView::npos ? label : label.substr(separator + 1));
}

std::optional<ExportedKey> ExportedKey::subkey(WideView name) const {
    const WideView label = owner_->label(node_);
    if (end_ < label.size()) {
        const std::uint32_t end = nameEnd(label, end_ + 1);
        if (!equalsAsciiNoCase(label.substr(end_ + 1, end - end_ - 1), name))
            return std::nullopt;
        return ExportedKey(*owner_, node_, end);
    }
    const std::uint32_t child = owner_->children_.slots[owner_->childSlot(node_, name)];
    if (child == 0)
        return std::nullopt;
    return ExportedKey(*owner_, child - 1, nameEnd(owner_->label(child - 1), 0));
}

StringList ExportedKey::subkeyNames() const {
    const WideView label = owner_->label(node_);
    if (end_ < label.size())
        return {WideString(label.substr(end_ + 1, nameEnd(label, end_ + 1) - end_ - 1))};
    StringList names;
    for (std::uint32_t child = owner_->nodes_[node_].firstChild; child != RegistryExport::none;
         child = owner_->nodes_[child].nextSibling)
        names.emplace_back(firstName(owner_->label(child)));
    std::sort(names.begin(), names.end(), [](const WideString& a, const WideString& b) {
        const std::size_t common = std::min(a.size(), b.size());
        const char16_t* x = a.data();
        const char16_t* y = b.data();
        for (std::size_t i = 0; i < common; ++i)
            if (folded(x[i]) != folded(y[i]))
                return folded(x[i]) < folded(y[i]);
        return a.size() < b.size();
    });
    return names;
}

std::optional<ExportedValue> ExportedKey::value(WideView name) const {
    if (end_ < owner_->label(node_).size())
        return std::nullopt; // a key within a node's label has no values
    const std::uint32_t entry = owner_->valueIndex_.slots[owner_->valueSlot(node_, name)];
    if (entry == 0 || owner_->values_[entry - 1].dataLength == RegistryExport::none)
        return std::nullopt;
    const RegistryExport::Value& value = owner_->values_[entry - 1];
    const std::uint8_t* const data = owner_->data_.data() + value.dataBegin;
    return ExportedValue{value.type, std::vector<std::uint8_t>(data, data + value.dataLength)};
}

// The hash seed differs from run to run (the addresses of this object and of the code are
// random), so that no file can be made to crowd its names into a few slots of the indexes.
RegistryExport::RegistryExport()
    : seed_(mixed(reinterpret_cast<std::uintptr_t>(this) ^ (reinterpret_cast<std::uintptr_t>(&hives) << 17))) {
    nodes_.push_back(Node{none, 0, 0});
}

WideView RegistryExport::label(std::uint32_t node) const {
    return storedName(nodes_[node].labelBegin, nodes_[node].labelLength);
}

WideView RegistryExport::storedName(std::uint32_t begin, std::uint32_t length) const {
    return WideView(names_).substr(begin, length);
}

std::uint32_t RegistryExport::nameHash(std::uint32_t owner, WideView name) const {
    std::uint64_t hash = seed_ ^ owner;
    for (const char16_t c : name)
        hash = (hash ^ folded(c)) * 0x100000001B3ull;
    return static_cast<std::uint32_t>(mixed(hash));
}

std::size_t RegistryExport::childSlot(std::uint32_t parent, WideView name) const {
    return probe(children_, nameHash(parent, name), [&](std::uint32_t node) {
        return nodes_[node].parent == parent && equalsAsciiNoCase(firstName(label(node)), name);
    });
}

std::size_t RegistryExport::valueSlot(std::uint32_t node, WideView name) const {
    return probe(valueIndex_, nameHash(node, name), [&](std::uint32_t entry) {
        const Value& value = values_[entry];
        return value.node == node && equalsAsciiNoCase(storedName(value.nameBegin, value.nameLength), name);
    });
}

// Puts the entry in its free slot; at half full, the table doubles and every entry moves to its
// slot in the larger one (found from its hash, kept beside it).
void RegistryExport::addToIndex(Index& index, std::size_t slot, std::uint32_t entry, std::uint32_t hash) {
    index.slots[slot] = entry + 1;
    index.hashes[slot] = hash;
    if (++index.used * 2 <= index.slots.size())
        return;
    std::vector<std::uint32_t> slots(index.slots.size() * 2, 0), hashes(index.slots.size() * 2, 0);
    slots.swap(index.slots);
    hashes.swap(index.hashes);
    for (std::size_t old = 0; old < slots.size(); ++old) {
        if (slots[old] == 0)
            continue;
        const std::size_t free = probe(index, hashes[old], [](std::uint32_t) { return false; });
        index.slots[free] = slots[old];
        index.hashes[free] = hashes[old];
    }
}

std::uint32_t RegistryExport::storeName(WideView name) {
    const auto begin = static_cast<std::uint32_t>(names_.size());
    names_ += name;
    return begin;
}

// A new last child of `parent`, labelled with one name or several joined by "\".
std::uint32_t RegistryExport::addNode(std::uint32_t parent, WideView labelText) {
    const auto node = static_cast<std::uint32_t>(nodes_.size());
    const std::size_t slot = childSlot(parent, firstName(labelText));
    nodes_.push_back(Node{parent, storeName(labelText), static_cast<std::uint32_t>(labelText.size())});
    Node& added = nodes_.back();
    added.nextSibling = nodes_[parent].firstChild;
    if (added.nextSibling != none)
        nodes_[added.nextSibling].previousSibling = node;
    nodes_[parent].firstChild = node;
    addToIndex(children_, slot, node, nameHash(parent, firstName(labelText)));
    return node;
}

// Splits a node at the "\" at `at` of its label: a new node takes the names before it and the
// node's place among its siblings; the node keeps the names after it, its subkeys and its values.
// Returns the new node, the key of the names before.
std::uint32_t RegistryExport::split(std::uint32_t node, std::uint32_t at) {
    const auto upper = static_cast<std::uint32_t>(nodes_.size());
    Node lower = nodes_[node];
    nodes_.push_back(Node{lower.parent, lower.labelBegin, at, node, lower.previousSibling, lower.nextSibling});
    if (lower.previousSibling != none)
        nodes_[lower.previousSibling].nextSibling = upper;
    else
        nodes_[lower.parent].firstChild = upper;
    if (lower.nextSibling != none)
        nodes_[lower.nextSibling].previousSibling = upper;
    // The upper part has the same first name and parent: it takes the node's slot as it stands.
    std::vector<std::uint32_t>& slots = children_.slots;
    slots[childSlot(lower.parent, firstName(label(node)))] = upper + 1;
    lower.parent = upper;
    lower.labelBegin += at + 1;
    lower.labelLength -= at + 1;
    lower.previousSibling = lower.nextSibling = none;
    nodes_[node] = lower;
    const WideView lowerName = firstName(label(node));
    addToIndex(children_, childSlot(upper, lowerName), node, nameHash(upper, lowerName));
    return upper;
}

// The node whose label ends with the last of the names (the hive's full name first), made with
// every key of the path that was not there yet.
std::uint32_t RegistryExport::createKey(const std::vector<WideView>& names) {
    std::uint32_t node = 0;
    std::size_t next = 0;
    while (next < names.size()) {
        const std::uint32_t child = children_.slots[childSlot(node, names[next])];
        if (child == 0) {
            WideString rest(names[next]);
            for (std::size_t i = next + 1; i < names.size(); ++i)
                rest.append(u"\\").append(names[i]);
            return addNode(node, rest);
        }
        // Down the child's label as far as its names are the path's.
        node = child - 1;
        const WideView labelText = label(node);
        std::uint32_t end = nameEnd(labelText, 0);
        for (++next; end < labelText.size() && next < names.size(); ++next) {
            const std::uint32_t following = nameEnd(labelText, end + 1);
            if (!equalsAsciiNoCase(labelText.substr(end + 1, following - end - 1), names[next]))
                break;
            end = following;
        }
        if (end < labelText.size())
            node = split(node, end);
    }
    return node;
}

void RegistryExport::setValue(std::uint32_t node, WideView name, std::uint32_t type,
                              const std::vector<std::uint8_t>& data) {
    const std::size_t slot = valueSlot(node, name);
    const auto dataBegin = static_cast<std::uint32_t>(data_.size());
    data_.insert(data_.end(), data.begin(), data.end());
    const auto dataLength = static_cast<std::uint32_t>(data.size());
    if (valueIndex_.slots[slot] != 0) { // a value named again: its last data stands
        Value& value = values_[valueIndex_.slots[slot] - 1];
        value.type = type;
        value.dataBegin = dataBegin;
        value.dataLength = dataLength;
        return;
    }
    values_.push_back(
        Value{node, storeName(name), static_cast<std::uint32_t>(name.size()), type, dataBegin, dataLength});
    addToIndex(valueIndex_, slot, static_cast<std::uint32_t>(values_.size() - 1), nameHash(node, name));
}

void RegistryExport::deleteValue(std::uint32_t node, WideView name) {
    const std::uint32_t entry = valueIndex_.slots[valueSlot(node, name)];
    if (entry != 0)
        values_[entry - 1].dataLength = none;
}

std::optional<ExportedKey> RegistryExport::find(WideView path) const {
    std::vector<WideView> parts;
    components(path, parts);
    if (parts.empty() || hiveName(parts.front()).empty())
        return std::nullopt;
    parts.front() = hiveName(parts.front());
    std::optional<ExportedKey> key = ExportedKey(*this, 0, 0);
    for (std::size_t i = 0; key && i < parts.size(); ++i)
        key = key->subkey(parts[i]);
    return key;
}

bool RegistryExport::add(std::string_view bytes, std::string& error) {
    if (bytes.size() > maxFileSize) {
        error = "larger than any registry export (" + std::to_string(maxFileSize / (1024 * 1024)) + " MiB)";
        return false;
    }
    const WideString text = decode(bytes);
    // The arrays are indexed with 32 bits: their growth is bounded by the text (value data by
    // twice its size, as UTF-16, with each value's terminating zero).
    if (names_.size() + text.size() >= none || data_.size() + 3 * text.size() >= none) {
        error = "the exports together are larger than can be read";
        return false;
    }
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
    std::uint32_t key = none;
    bool inDeletedKey = false;
    std::vector<WideView> names; // of the key line read last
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
            key = none;
            if (inDeletedKey)
                continue;
            components(path, names);
            const WideView hive = names.empty() ? WideView() : hiveName(names.front());
            if (hive.empty()) {
                error = lineError(firstLine, "the key does not begin with a hive such as HKEY_LOCAL_MACHINE");
                return false;
            }
            if (names.size() > maxKeyDepth) {
                error = lineError(firstLine, "the key is nested deeper than the registry allows");
                return false;
            }
            if (std::any_of(names.begin() + 1, names.end(),
                            [](WideView name) { return name.size() > maxKeyNameLength; })) {
                error = lineError(firstLine, "a key name is longer than the registry allows");
                return false;
            }
            names.front() = hive;
            key = createKey(names);
            ++keyCount_;
            continue;
        }
        if (inDeletedKey)
            continue;
        if (key == none) {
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
            deleteValue(key, name);
        else
            setValue(key, name, value.type, value.data);
    }
    if (!headerSeen) {
        error = "empty: not a registry export";
        return false;
    }
    return true;
}

} // namespace vesk
