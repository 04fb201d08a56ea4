/*
 * Reads a version resource into a tree of VersionBlock values, changes its fixed versions and
 * string tables, and writes it back. readBlock walks the binary layout recursively: header, key, a
 * value at a 4-byte boundary, then aligned children. writeBlock lays a tree out the same way and
 * patches each block's length once its children are written. changeVersionResource ties the steps
 * together: it picks the tree's version resource by lowest name, parses it (or starts from
 * emptyVersionInfo), applies the changes and stores the serialized bytes. summarizeVersionResource
 * takes the same resource through parse and summary without changing it.
 */
#include "pack/version_info.h"
#include "pack/failure.h"

#include <cstdlib>

namespace vesk::pack {

namespace {

constexpr std::size_t kBlockHeaderSize = 6;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
// Bounds readBlock's recursion: the root is depth 0, so nine levels are the most it reads before
// failing.
constexpr int kMaximumDepth = 8;
constexpr char16_t kRootKey[] = u"VS_VERSION_INFO";
constexpr char16_t kStringFileInfo[] = u"StringFileInfo";

// Rounds up to a multiple of 4, the alignment of values and child blocks: 5 gives 8, 8 stays 8.
std::size_t align4(std::size_t value) { return (value + 3) & ~std::size_t{3}; }

// Reads the block at `at`, which must end by `end`, and returns its declared length in `length`;
// the caller advances by that length rounded up to 4. `block` must be fresh, since the key and
// children are appended to it.
bool readBlock(const Bytes& data, std::size_t at, std::size_t end, int depth, VersionBlock& block, std::size_t& length,
               std::string& error) {
    if (depth > kMaximumDepth)
        return fail(error, "damaged version resource (blocks nested too deeply)");
    if (!fits(end, at, kBlockHeaderSize))
        return fail(error, "damaged version resource (a block is cut short)");
    length = readU16(data, at);
    const std::uint16_t valueLength = readU16(data, at + 2);
    block.type = readU16(data, at + 4);
    // Eight bytes is the least a block can hold: the six header bytes and the key's terminating
    // zero.
    if (length < kBlockHeaderSize + 2 || !fits(end, at, length))
        return fail(error, "damaged version resource (a block's length is out of range)");
    const std::size_t blockEnd = at + length;
    std::size_t position = at + kBlockHeaderSize;
    for (;;) {
        if (!fits(blockEnd, position, 2))
            return fail(error, "damaged version resource (a key has no end)");
        const char16_t c = static_cast<char16_t>(readU16(data, position));
        position += 2;
        if (c == 0)
            break;
        block.key.push_back(c);
    }
    // Clamping keeps a block that ends right after its key from pointing past itself.
    position = std::min(align4(position), blockEnd);
    // Text lengths count UTF-16 units; some writers count bytes, so the value is cut at the block's end.
    std::size_t valueBytes = block.type == 1 ? valueLength * std::size_t{2} : valueLength;
    // Example: a text value of 5 units needs 10 bytes; a writer that stored 10 gives 20, which is
    // cut to what the block still holds.
    valueBytes = std::min(valueBytes, blockEnd - position);
    if (block.type == 1)
        valueBytes &= ~std::size_t{1}; // whole UTF-16 units only
    block.value.assign(data.begin() + static_cast<std::ptrdiff_t>(position),
                       data.begin() + static_cast<std::ptrdiff_t>(position + valueBytes));
    position = align4(position + valueBytes);
    // Fewer than six bytes left is padding, not a child; a child whose aligned length runs past
    // the block ends the loop.
    while (position + kBlockHeaderSize <= blockEnd) {
        VersionBlock child;
        std::size_t childLength = 0;
        if (!readBlock(data, position, blockEnd, depth + 1, child, childLength, error))
            return false;
        block.children.push_back(std::move(child));
        position = align4(position + childLength);
    }
    return true;
}

// The length is written as 0 first and patched once the value and every child are in place. It is
// cut to 16 bits, which changeVersionResource guards by refusing a total above 0xFFFF. Text values
// count UTF-16 units and binary ones bytes, as readBlock expects.
void writeBlock(const VersionBlock& block, Bytes& out) {
    padTo(out, 4);
    const std::size_t start = out.size();
    appendU16(out, 0);
    const bool text = block.type == 1;
    appendU16(out, static_cast<std::uint16_t>(text ? block.value.size() / 2 : block.value.size()));
    appendU16(out, block.type);
    for (char16_t c : block.key)
        appendU16(out, c);
    appendU16(out, 0);
    padTo(out, 4);
    out.insert(out.end(), block.value.begin(), block.value.end());
    for (const VersionBlock& child : block.children)
        writeBlock(child, out);
    writeU16(out, start, static_cast<std::uint16_t>(out.size() - start));
}

Bytes textValue(const WideString& text) {
    Bytes bytes;
    for (char16_t c : text)
        appendU16(bytes, c);
    appendU16(bytes, 0);
    return bytes;
}

// Drops the terminating zeros, so comparisons and summaries see the text alone.
WideString valueText(const Bytes& value) {
    WideString text = fromUtf16LeBytes(value.data(), value.size());
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

VersionBlock textBlock(const WideString& key, const WideString& text) { return {key, 1, textValue(text), {}}; }

// A version resource for an image that has none: US English, Unicode, no strings yet.
VersionBlock emptyVersionInfo() {
    // The fixed file information starts with its signature; the file and product versions stay 0
    // until changes set them.
    VersionBlock root{kRootKey, 0, Bytes(kFixedInfoSize, 0), {}};
    writeU32(root.value, 0, kFixedInfoSignature);
    writeU32(root.value, 4, 0x00010000);
    writeU32(root.value, 24, 0x3F);
    writeU32(root.value, 32, 0x00040004); // VOS_NT_WINDOWS32
    writeU32(root.value, 36, 1);          // VFT_APP
    VersionBlock table{u"040904B0", 1, {}, {}};
    VersionBlock strings{kStringFileInfo, 1, {}, {table}};
    Bytes translation;
    appendU16(translation, 0x0409);
    appendU16(translation, 1200);
    VersionBlock var{u"VarFileInfo", 1, {}, {{u"Translation", 0, translation, {}}}};
    root.children = {strings, var};
    return root;
}

// The image's version resource: the one of the lowest name, as the system's reader takes it.
template <typename Tree> auto firstVersionResource(Tree& tree) -> decltype(&tree.resources.front()) {
    const ResourceName versionType{resource_type::version, {}};
    // Only a strictly lower name replaces the pick, so among equal names the earlier entry wins;
    // as a template it serves const and changeable trees alike.
    decltype(&tree.resources.front()) first = nullptr;
    for (auto& resource : tree.resources)
        if (resource.type == versionType && (!first || resourceNameLess(resource.name, first->name)))
            first = &resource;
    return first;
}

} // namespace

// Each part takes at most 6 digits, which keeps `value` from overflowing; a seventh digit then
// fails as a character that is not '.'. Empty text, an empty part ("1..2", "1."), a part above
// 65535 or a fifth part gives false. Example: "2.10" gives {2, 10, 0, 0}.
bool parseVersionNumber(const std::string& text, VersionNumber& number) {
    number = {};
    std::size_t part = 0;
    std::size_t position = 0;
    while (true) {
        std::size_t digits = 0;
        unsigned long value = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9' && digits < 6) {
            value = value * 10 + static_cast<unsigned long>(text[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || value > 0xFFFF || part >= 4)
            return false;
        number[part++] = static_cast<std::uint16_t>(value);
        if (position == text.size())
            return true;
        if (text[position] != '.')
            return false;
        ++position;
    }
}

bool summarizeVersionResource(const ResourceTree& tree, VersionSummary& summary, std::string& error) {
    const Resource* resource = firstVersionResource(tree);
    if (!resource)
        return fail(error, "no version information");
    VersionBlock root;
    return parseVersionInfo(resource->data, root, error) && summarizeVersionInfo(root, summary, error);
}

std::string versionText(const VersionNumber& number) {
    return std::to_string(number[0]) + "." + std::to_string(number[1]) + "." + std::to_string(number[2]) + "." +
           std::to_string(number[3]);
}

// Bytes after the root's declared length are not looked at.
bool parseVersionInfo(const Bytes& data, VersionBlock& root, std::string& error) {
    root = VersionBlock{};
    std::size_t length = 0;
    if (!readBlock(data, 0, data.size(), 0, root, length, error))
        return false;
    if (root.key != kRootKey || root.value.size() < kFixedInfoSize || readU32(root.value, 0) != kFixedInfoSignature)
        return fail(error, "damaged version resource (no VS_VERSION_INFO with fixed file information)");
    return true;
}

Bytes serializeVersionInfo(const VersionBlock& root) {
    Bytes out;
    writeBlock(root, out);
    return out;
}

// Strings go into every table of the last StringFileInfo child. That child is created ahead of the
// others when missing, and is given one table when it has none. Strings are set before the
// comment, so a "Comments" string in `strings` is what the notice is checked against.
bool applyVersionChanges(VersionBlock& root, const VersionChanges& changes, std::string& error) {
    if (root.value.size() < kFixedInfoSize)
        return fail(error, "damaged version resource (no fixed file information)");
    const auto setNumber = [&](std::size_t offset, const VersionNumber& n) {
        writeU32(root.value, offset, static_cast<std::uint32_t>(n[0]) << 16 | n[1]);
        writeU32(root.value, offset + 4, static_cast<std::uint32_t>(n[2]) << 16 | n[3]);
    };
    if (changes.fileVersion)
        setNumber(8, *changes.fileVersion);
    if (changes.productVersion)
        setNumber(16, *changes.productVersion);
    // A resource without a StringFileInfo is not given one when only versions change.
    if (changes.strings.empty() && changes.requiredComment.empty())
        return true;

    VersionBlock* stringInfo = nullptr;
    for (VersionBlock& child : root.children)
        if (child.key == kStringFileInfo)
            stringInfo = &child;
    if (!stringInfo) {
        root.children.insert(root.children.begin(), VersionBlock{kStringFileInfo, 1, {}, {}});
        stringInfo = &root.children.front();
    }
    if (stringInfo->children.empty())
        stringInfo->children.push_back({u"040904B0", 1, {}, {}});
    for (VersionBlock& table : stringInfo->children)
        for (const auto& [key, text] : changes.strings) {
            bool replaced = false;
            // Every entry with the key is replaced, duplicates included; the key is appended only
            // where a table had none.
            for (VersionBlock& entry : table.children)
                if (entry.key == key) {
                    entry = textBlock(key, text);
                    replaced = true;
                }
            if (!replaced)
                table.children.push_back(textBlock(key, text));
        }
    if (changes.requiredComment.empty())
        return true;
    for (VersionBlock& table : stringInfo->children) {
        VersionBlock* comments = nullptr;
        for (VersionBlock& entry : table.children)
            if (entry.key == u"Comments")
                comments = &entry;
        if (!comments) {
            table.children.push_back(textBlock(u"Comments", changes.requiredComment));
            continue;
        }
        const WideString text = valueText(comments->value);
        // Example: "Internal build" lacking notice "N" becomes "Internal build N"; an empty
        // comment becomes "N" alone.
        if (text.find(changes.requiredComment) == WideString::npos)
            *comments =
                textBlock(u"Comments", text.empty() ? changes.requiredComment : text + u" " + changes.requiredComment);
    }
    return true;
}

// Parse, change and serialize work on a copy, so the tree changes only when every step succeeds; a
// tree with no version resource gets one named 1.
bool changeVersionResource(ResourceTree& tree, const VersionChanges& changes, std::string& error) {
    const ResourceName versionType{resource_type::version, {}};
    Resource* existing = firstVersionResource(tree);
    VersionBlock root;
    if (existing) {
        if (!parseVersionInfo(existing->data, root, error))
            return false;
    } else {
        root = emptyVersionInfo();
    }
    if (!applyVersionChanges(root, changes, error))
        return false;
    Bytes data = serializeVersionInfo(root);
    // The root's length field has 16 bits, and checking the total also covers every block inside
    // it.
    if (data.size() > 0xFFFF)
        return fail(error, "the version information would exceed 64 KB");
    if (existing)
        existing->data = std::move(data);
    else
        tree.put({versionType, {1, {}}, 0, 0, std::move(data)});
    return true;
}

// Lists every table of every StringFileInfo child in order, duplicate strings kept.
bool summarizeVersionInfo(const VersionBlock& root, VersionSummary& summary, std::string& error) {
    summary = VersionSummary{};
    if (root.value.size() < kFixedInfoSize)
        return fail(error, "damaged version resource (no fixed file information)");
    const auto number = [&](std::size_t offset) {
        const std::uint32_t high = readU32(root.value, offset);
        const std::uint32_t low = readU32(root.value, offset + 4);
        return VersionNumber{static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
                             static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
    };
    summary.fileVersion = number(8);
    summary.productVersion = number(16);
    for (const VersionBlock& child : root.children)
        if (child.key == kStringFileInfo)
            for (const VersionBlock& table : child.children) {
                VersionSummary::Table entry{table.key, {}};
                for (const VersionBlock& string : table.children)
                    entry.strings.emplace_back(string.key, valueText(string.value));
                summary.tables.push_back(std::move(entry));
            }
    return true;
}

} // namespace vesk::pack
