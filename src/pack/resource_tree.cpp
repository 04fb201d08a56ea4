/*
 * Reads a PE image's resource directory into a flat list of resources keyed by type, name and
 * language, lets callers edit that list, and writes it back into the image. readResourceTree walks
 * the three directory levels through DirectoryReader, which bounds every read to the resource
 * section, refuses tables reached twice or overlapping, and caps the bytes copied. ResourceTree's
 * find, put and remove search the list linearly. serializeResourceTree groups and sorts it and
 * lays out a section for a given RVA: all tables, then data entries, then name strings, then
 * 8-aligned data. writeResourceTree checks the image, places the section in place or as a new last
 * section, and patches the headers at their fixed PE offsets.
 */
#include "pack/resource_tree.h"
#include "pack/failure.h"

#include "core/text.h"

#include <algorithm>
#include <map>

namespace vesk::pack {

namespace {

// In a PE resource directory, the high bit of an entry's fields marks a string name or a subtable.
constexpr std::uint32_t kHighBit = 0x80000000;
// A directory header is 16 bytes, with its named-entry and ID-entry counts at bytes 12 and 14.
// Each entry is 8 bytes, and a data entry is 16 bytes: RVA, size, code page and a reserved field.
constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::size_t kDataAlignment = 8;
constexpr std::uint32_t kInitializedReadOnlyData = 0x40000040;
// Far more than any real image holds; the callers search the list once per change.
constexpr std::size_t kMaximumResources = 20000;
// What the reader may copy out of the file (names and data), as a multiple of the file's size.
constexpr std::size_t kCopyBudgetPerFileByte = 4;

// Folds only ASCII letters, for example u'b' to u'B'. Other code units compare by value.
char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Reads the directory within bounds that no damaged or hostile one can stretch. Every table is
// read once: one reached twice, or lying across another, is refused, which in a tree only damage
// or malice makes, so no more entries are visited than the section has room for. Every byte
// copied out of the file (a name each time it is read and each time a resource keeps it, and the
// data) counts against a budget of a few times the file's size, as entries may share names and
// data.
struct DirectoryReader {
    const Bytes& file;
    const PeImage& image;
    // Name and table offsets in the directory are relative to this root offset.
    std::size_t base = 0;  // file offset of the root directory
    // Every read is checked against this end with fits, so nothing outside the section's raw data
    // is read.
    std::size_t limit = 0; // end of the resource section's raw data
    std::string& error;
    // Keyed by start offset, so claimTable can find a new table's neighbours with one lookup.
    std::map<std::size_t, std::size_t> tables; // the start and end of every table read so far
    std::size_t copied = 0;

    // With a 1 MB file, 4 MB may be copied in all. The running total only grows, so the check
    // holds for the whole read.
    bool charge(std::size_t bytes) {
        copied += bytes;
        if (copied > kCopyBudgetPerFileByte * file.size())
            return fail(error, "damaged resource directory (entries share names or data beyond reason)");
        return true;
    }

    // lower_bound gives the first table starting at or after `start`. It must start at or after
    // `end`, and the previous one must end at or before `start`. With {100 to 140} already
    // claimed, 120 to 130 fails on the previous table. Tables that merely touch are allowed.
    bool claimTable(std::size_t start, std::size_t end) {
        const auto next = tables.lower_bound(start);
        if ((next != tables.end() && next->first < end) || (next != tables.begin() && std::prev(next)->second > start))
            return fail(error, "damaged resource directory (a table is reached twice or lies across another)");
        tables.emplace(start, end);
        return true;
    }

    bool readName(std::uint32_t field, ResourceName& name) {
        // With the high bit clear, the field is a numeric ID, which must fit 16 bits.
        if ((field & kHighBit) == 0) {
            if (field > 0xFFFF)
                return fail(error, "damaged resource directory (an entry's number is out of range)");
            name.id = static_cast<std::uint16_t>(field);
            return true;
        }
        // Otherwise it is the offset of a length-prefixed UTF-16 string relative to the root. An
        // empty string is refused.
        const std::size_t at = base + (field & ~kHighBit);
        if (!fits(limit, at, 2))
            return fail(error, "damaged resource directory (a name lies outside the section)");
        const std::uint16_t length = readU16(file, at);
        if (length == 0 || !fits(limit, at + 2, length * 2u))
            return fail(error, "damaged resource directory (a name is cut short)");
        if (!charge(length * 2u))
            return false;
        for (std::uint16_t i = 0; i < length; ++i)
            name.text.push_back(static_cast<char16_t>(readU16(file, at + 2 + i * 2u)));
        return true;
    }

    // Calls visit(entryName, entryField) for every entry of the directory at `offset`.
    template <typename Visit> bool forEachEntry(std::uint32_t offset, Visit visit) {
        const std::size_t at = base + offset;
        if (!fits(limit, at, kDirectorySize))
            return fail(error, "damaged resource directory (a table lies outside the section)");
        // Named and ID counts are added, so up to 131070 entries, but all of them must fit in the
        // section before any is read.
        const std::size_t count = std::size_t{readU16(file, at + 12)} + readU16(file, at + 14);
        if (!fits(limit, at + kDirectorySize, count * kEntrySize))
            return fail(error, "damaged resource directory (a table is cut short)");
        // Claiming the header and all entries before visiting them is what stops loops: a subtable
        // pointing back at any table already read is refused.
        if (!claimTable(at, at + kDirectorySize + count * kEntrySize))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = at + kDirectorySize + i * kEntrySize;
            ResourceName name;
            // A false from readName or from the visitor stops the walk at once and passes the
            // error up.
            if (!readName(readU32(file, entry), name) || !visit(name, readU32(file, entry + 4)))
                return false;
        }
        return true;
    }

    // Only a field with the high bit set names a subtable; its low 31 bits are relative to the
    // root.
    bool subdirectory(std::uint32_t field, std::uint32_t& offset) {
        if ((field & kHighBit) == 0)
            return fail(error, "damaged resource directory (data where a table belongs)");
        offset = field & ~kHighBit;
        return true;
    }

    // The resource's data, its type's and its name's text each counted as copied again.
    bool readData(std::uint32_t field, Resource& resource) {
        // The data entry's own offset is relative to the root, but the RVA it holds is
        // image-relative and is resolved through the image's sections.
        if ((field & kHighBit) != 0)
            return fail(error, "damaged resource directory (a table where data belongs)");
        const std::size_t at = base + field;
        if (!fits(limit, at, kDataEntrySize))
            return fail(error, "damaged resource directory (a data entry lies outside the section)");
        const std::uint32_t rva = readU32(file, at);
        const std::uint32_t size = readU32(file, at + 4);
        resource.codePage = readU32(file, at + 8);
        const std::optional<std::size_t> offset =
            size == 0 ? std::optional<std::size_t>(0) : image.fileOffsetOf(rva, size);
        if (!offset)
            return fail(error, "damaged resource directory (resource data lies outside the image's sections)");
        // `resource.type` and `resource.name` are already set, so their text is charged once more
        // for this resource's copy of it.
        if (!charge(size + 2 * (resource.type.text.size() + resource.name.text.size())))
            return false;
        resource.data.assign(file.begin() + static_cast<std::ptrdiff_t>(*offset),
                             file.begin() + static_cast<std::ptrdiff_t>(*offset + size));
        return true;
    }
};

// The tree grouped by type and name, each level in the order Windows searches it.
struct NameGroup {
    ResourceName name;
    std::vector<const Resource*> languages;
};
struct TypeGroup {
    ResourceName type;
    std::vector<NameGroup> names;
};

// stable_sort keeps list order among equal keys, so for duplicate type, name and language the
// earlier resource comes first and is kept.
std::vector<TypeGroup> grouped(const ResourceTree& tree) {
    std::vector<const Resource*> sorted;
    for (const Resource& resource : tree.resources)
        sorted.push_back(&resource);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) {
        if (a->type != b->type)
            return resourceNameLess(a->type, b->type);
        if (a->name != b->name)
            return resourceNameLess(a->name, b->name);
        return a->language < b->language;
    });
    std::vector<TypeGroup> types;
    for (const Resource* resource : sorted) {
        if (types.empty() || types.back().type != resource->type)
            types.push_back({resource->type, {}});
        std::vector<NameGroup>& names = types.back().names;
        if (names.empty() || names.back().name != resource->name)
            names.push_back({resource->name, {}});
        // Languages are sorted within a name group, so a duplicate can only be the previous entry.
        if (!names.back().languages.empty() && names.back().languages.back()->language == resource->language)
            continue; // a duplicate key: the first one wins, as a lookup would find it
        names.back().languages.push_back(resource);
    }
    return types;
}

// The number of string names, which a table header stores apart from the ID count.
std::uint16_t countNamed(const std::vector<ResourceName>& names) {
    return static_cast<std::uint16_t>(std::count_if(names.begin(), names.end(), [](auto& n) { return n.isText(); }));
}

} // namespace

// String names sort before IDs, IDs ascend, and strings compare with ASCII case folded. For
// example, "abc" precedes "ABD" because 'C' < 'D', and any string precedes ID 3.
bool resourceNameLess(const ResourceName& a, const ResourceName& b) {
    if (a.isText() != b.isText())
        return a.isText();
    if (!a.isText())
        return a.id < b.id;
    return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                        [](char16_t x, char16_t y) { return asciiUpper(x) < asciiUpper(y); });
}

// String names are quoted and converted to UTF-8; IDs are written in decimal.
std::string describeResourceName(const ResourceName& name) {
    return name.isText() ? "\"" + toUtf8(name.text) + "\"" : std::to_string(name.id);
}

// A linear search on the exact key that returns the first match, or null.
const Resource* ResourceTree::find(const ResourceName& type, const ResourceName& name, std::uint16_t language) const {
    for (const Resource& resource : resources)
        if (resource.type == type && resource.name == name && resource.language == language)
            return &resource;
    return nullptr;
}

// A resource with the same key is replaced where it stands, keeping the list order; otherwise the
// new one is appended.
void ResourceTree::put(Resource resource) {
    for (Resource& existing : resources)
        if (existing.type == resource.type && existing.name == resource.name &&
            existing.language == resource.language) {
            existing = std::move(resource);
            return;
        }
    resources.push_back(std::move(resource));
}

// Removes every language under the type and name and returns how many went. The rest keep their
// order.
std::size_t ResourceTree::remove(const ResourceName& type, const ResourceName& name) {
    const auto end = std::remove_if(resources.begin(), resources.end(),
                                    [&](const Resource& r) { return r.type == type && r.name == name; });
    const auto removed = static_cast<std::size_t>(resources.end() - end);
    resources.erase(end, resources.end());
    return removed;
}

bool readResourceTree(const Bytes& file, const PeImage& image, ResourceTree& tree, std::string& error) {
    // The tree is reset first. On failure it keeps the resources read before the error.
    tree = ResourceTree{};
    const DataDirectory directory = image.directory(kResourceDirectory);
    if (directory.rva == 0 || directory.size == 0)
        return fail(error, "the image has no resource section");
    const SectionHeader* section = image.sectionAt(directory.rva);
    // Checks that the root header itself maps into the file before the reader uses it as base.
    const std::optional<std::size_t> root = image.fileOffsetOf(directory.rva, kDirectorySize);
    if (!section || !root)
        return fail(error, "damaged PE image (the resource directory lies outside its sections)");

    // The limit is the end of the raw data of the section holding the directory.
    DirectoryReader reader{file,  image, *root, section->pointerToRawData + std::size_t{section->sizeOfRawData},
                           error, {},    0};
    // Three nested levels, type, name and language: the first two must point to subtables, and
    // only the third to data.
    return reader.forEachEntry(0, [&](const ResourceName& type, std::uint32_t typeField) {
        std::uint32_t typeTable = 0;
        return reader.subdirectory(typeField, typeTable) &&
               reader.forEachEntry(typeTable, [&](const ResourceName& name, std::uint32_t nameField) {
                   std::uint32_t nameTable = 0;
                   return reader.subdirectory(nameField, nameTable) &&
                          reader.forEachEntry(nameTable, [&](const ResourceName& language, std::uint32_t dataField) {
                              // Language entries must be numeric, since Resource stores the
                              // language as a 16-bit number.
                              if (language.isText())
                                  return fail(error, "damaged resource directory (a language given by name)");
                              if (tree.resources.size() >= kMaximumResources)
                                  return fail(error, "damaged resource directory (too many entries)");
                              // The code page is set by readData, from the data entry.
                              Resource resource{type, name, language.id, 0, {}};
                              if (!reader.readData(dataField, resource))
                                  return false;
                              tree.resources.push_back(std::move(resource));
                              return true;
                          });
               });
    });
}

// Data entries hold absolute RVAs, so the bytes are only valid when mapped at `sectionRva`.
Bytes serializeResourceTree(const ResourceTree& tree, std::uint32_t sectionRva) {
    const std::vector<TypeGroup> types = grouped(tree);

    // Offsets: the root table, the type tables, the name tables, the data entries, the strings,
    // then the data.
    std::size_t offset = kDirectorySize + types.size() * kEntrySize;
    std::vector<std::size_t> typeTables, nameTables;
    for (const TypeGroup& type : types) {
        typeTables.push_back(offset);
        offset += kDirectorySize + type.names.size() * kEntrySize;
    }
    std::size_t resourceCount = 0;
    for (const TypeGroup& type : types)
        for (const NameGroup& name : type.names) {
            nameTables.push_back(offset);
            offset += kDirectorySize + name.languages.size() * kEntrySize;
            resourceCount += name.languages.size();
        }
    const std::size_t dataEntries = offset;
    offset += resourceCount * kDataEntrySize;

    // Zero-filled, so each table's flags, time stamp and version stay 0 and data entries are
    // filled in later.
    Bytes section(offset, 0);
    // Appends a length-prefixed string at the current end and returns its offset with the high bit
    // set, as a string name field must be.
    const auto putString = [&](const std::u16string& text) {
        const std::size_t at = section.size();
        appendU16(section, static_cast<std::uint16_t>(text.size()));
        for (char16_t c : text)
            appendU16(section, c);
        return static_cast<std::uint32_t>(at) | kHighBit;
    };
    const auto nameField = [&](const ResourceName& name) { return name.isText() ? putString(name.text) : name.id; };
    // Entries are written in group order, where strings sort before IDs, so the named entries come
    // first, as the header counts require.
    const auto putTable = [&](std::size_t at, const std::vector<ResourceName>& names) {
        writeU16(section, at + 12, countNamed(names));
        writeU16(section, at + 14, static_cast<std::uint16_t>(names.size() - countNamed(names)));
        for (std::size_t i = 0; i < names.size(); ++i)
            writeU32(section, at + kDirectorySize + i * kEntrySize, nameField(names[i]));
    };
    // Writes an entry's second field: a subtable offset with the high bit set, or a data entry
    // offset without it.
    const auto linkEntry = [&](std::size_t table, std::size_t index, std::uint32_t target) {
        writeU32(section, table + kDirectorySize + index * kEntrySize + 4, target);
    };

    std::vector<ResourceName> typeNames;
    for (const TypeGroup& type : types)
        typeNames.push_back(type.type);
    putTable(0, typeNames);

    // nameTables and data entries were allocated in this same type, name, language order, so
    // running counters find each one.
    std::size_t nameIndex = 0;
    std::size_t entryIndex = 0;
    std::vector<std::pair<std::size_t, const Resource*>> dataToPlace;
    for (std::size_t t = 0; t < types.size(); ++t) {
        linkEntry(0, t, static_cast<std::uint32_t>(typeTables[t]) | kHighBit);
        std::vector<ResourceName> names;
        for (const NameGroup& name : types[t].names)
            names.push_back(name.name);
        putTable(typeTables[t], names);
        for (std::size_t n = 0; n < types[t].names.size(); ++n, ++nameIndex) {
            const std::size_t table = nameTables[nameIndex];
            linkEntry(typeTables[t], n, static_cast<std::uint32_t>(table) | kHighBit);
            std::vector<ResourceName> languages;
            for (const Resource* resource : types[t].names[n].languages)
                languages.push_back({resource->language, {}});
            putTable(table, languages);
            for (std::size_t l = 0; l < languages.size(); ++l, ++entryIndex) {
                const std::size_t entry = dataEntries + entryIndex * kDataEntrySize;
                linkEntry(table, l, static_cast<std::uint32_t>(entry));
                dataToPlace.emplace_back(entry, types[t].names[n].languages[l]);
            }
        }
    }
    // Data comes after every string, so each block's RVA is worked out from the current size after
    // padding to 8 bytes.
    for (const auto& [entry, resource] : dataToPlace) {
        padTo(section, kDataAlignment);
        writeU32(section, entry, static_cast<std::uint32_t>(sectionRva + section.size()));
        writeU32(section, entry + 4, static_cast<std::uint32_t>(resource->data.size()));
        writeU32(section, entry + 8, resource->codePage);
        section.insert(section.end(), resource->data.begin(), resource->data.end());
    }
    // The section's length ends on an 8-byte boundary.
    padTo(section, kDataAlignment);
    return section;
}

namespace {

constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};
// Older Windows (XP) loads no image with more sections.
constexpr std::size_t kMaximumSections = 96;

struct Span {
    std::uint64_t from = 0;
    std::uint64_t to = kNoEnd;

    bool overlaps(std::uint64_t start, std::uint64_t length) const {
        return length != 0 && start < to && from < start + length;
    }
};

// The first table whose bytes lie in `memory` or in `fileBytes`, leaving out the base relocations
// when the writer moves them.
const ImageTable* tableWithin(const std::vector<ImageTable>& tables, Span memory, Span fileBytes,
                              bool relocationsMove) {
    for (const ImageTable& table : tables) {
        if (relocationsMove && table.directory == kBaseRelocationDirectory)
            continue;
        if ((table.rva != 0 && memory.overlaps(table.rva, table.size)) ||
            (table.fileOffset && fileBytes.overlaps(*table.fileOffset, table.size)))
            return &table;
    }
    return nullptr;
}

// The last section, when it holds the base relocations and follows the resource section directly
// in memory and in the file, with no other section after the resources; null otherwise.
const SectionHeader* movableRelocations(const PeImage& image, const SectionHeader& resources) {
    if (image.sections.size() < 2 || &image.sections[image.sections.size() - 2] != &resources)
        return nullptr;
    const SectionHeader& last = image.sections.back();
    const DataDirectory relocations = image.directory(kBaseRelocationDirectory);
    const bool holdsRelocations = relocations.size != 0 && relocations.rva == last.virtualAddress &&
                                  relocations.size <= last.virtualSize && last.sizeOfRawData != 0;
    for (const SectionHeader& section : image.sections)
        if (&section != &last && &section != &resources &&
            (section.virtualAddress >= resources.virtualAddress ||
             (section.sizeOfRawData != 0 &&
              section.pointerToRawData + std::uint64_t{section.sizeOfRawData} > resources.pointerToRawData)))
            return nullptr;
    const bool adjacent =
        resources.sizeOfRawData != 0 &&
        resources.pointerToRawData + std::uint64_t{resources.sizeOfRawData} == last.pointerToRawData &&
        last.pointerToRawData + std::size_t{last.sizeOfRawData} == image.imageEnd;
    return holdsRelocations && adjacent ? &last : nullptr;
}

// True when the resource section is the image's last, in memory and in the file.
bool resourcesComeLast(const PeImage& image, const SectionHeader& resources, std::uint32_t directoryRva) {
    const SectionHeader& last = image.sections.back();
    if (&resources != &last || last.virtualAddress != directoryRva || last.sizeOfRawData == 0 ||
        last.pointerToRawData + std::size_t{last.sizeOfRawData} != image.imageEnd)
        return false;
    for (const SectionHeader& section : image.sections)
        if (&section != &last && section.sizeOfRawData != 0 &&
            section.pointerToRawData + std::uint64_t{section.sizeOfRawData} > last.pointerToRawData)
            return false;
    return true;
}

// Where the written resources go.
struct Placement {
    // The header is written at this file offset, whether it is an existing entry or the spare
    // slot.
    std::size_t header = 0; // the file offset of their section header
    bool addsSection = false;
    std::uint32_t rva = 0;
    std::size_t rawOffset = 0;
    std::uint32_t replacedRawSize = 0;               // the raw data of the section they replace
    // Points into image.sections, so it lives only as long as `image` does.
    const SectionHeader* movedRelocations = nullptr; // the relocations, to follow them
};

// A new last section, its header in the spare bytes after the section table: true when those
// bytes are free (zero, before any section's data, no table of the image among them).
bool placeInNewSection(const Bytes& file, const PeImage& image, const std::vector<ImageTable>& tables,
                       Placement& place) {
    // The spare slot directly after the last entry in the section table.
    const std::size_t slot = image.sectionTableOffset + image.sections.size() * kSectionHeaderSize;
    std::size_t firstData = image.sizeOfHeaders;
    for (const SectionHeader& section : image.sections)
        if (section.sizeOfRawData != 0)
            firstData = std::min<std::size_t>(firstData, section.pointerToRawData);
    if (slot + kSectionHeaderSize > firstData || image.sections.size() >= kMaximumSections ||
        tableWithin(tables, {kNoEnd, kNoEnd}, {slot, slot + kSectionHeaderSize}, false) ||
        std::any_of(file.begin() + static_cast<std::ptrdiff_t>(slot),
                    file.begin() + static_cast<std::ptrdiff_t>(slot + kSectionHeaderSize),
                    [](std::uint8_t b) { return b != 0; }))
        return false;
    std::uint64_t end = 0;
    for (const SectionHeader& section : image.sections)
        end = std::max<std::uint64_t>(end, section.virtualAddress +
                                               std::uint64_t{std::max(section.virtualSize, section.sizeOfRawData)});
    // The other fields keep their defaults, so replacedRawSize is 0 and no relocations move.
    place.header = slot;
    place.addsSection = true;
    place.rva = static_cast<std::uint32_t>(alignUp(end, image.sectionAlignment));
    place.rawOffset = static_cast<std::size_t>(alignUp(image.imageEnd, image.fileAlignment));
    return true;
}

} // namespace

// Parses the image, refuses signed images, images with trailing data and images without a resource
// section, and chooses a placement. Then it serializes for that RVA, checks sizes, and only then
// writes into `file`.
bool writeResourceTree(Bytes& file, const ResourceTree& tree, std::string& error) {
    PeImage image;
    if (!readPeImage(file, image, error))
        return false;
    if (image.directory(kCertificateDirectory).rva != 0 || image.directory(kCertificateDirectory).size != 0)
        return fail(error, "the image is signed: build from the unsigned launcher and sign after build");
    if (image.overlaySize() != 0)
        return fail(error, "the image carries " + std::to_string(image.overlaySize()) +
                               " bytes after its sections (an embedded jar?): build from the plain launcher");
    const DataDirectory directory = image.directory(kResourceDirectory);
    const SectionHeader* resourceSection = directory.rva == 0 ? nullptr : image.sectionAt(directory.rva);
    if (!resourceSection)
        return fail(error, "the image has no resource section");
    // The same cap as the reader, so a written tree can be read back.
    if (tree.resources.size() > kMaximumResources)
        return fail(error, "more than " + std::to_string(kMaximumResources) + " resources");
    const SectionHeader& resources = *resourceSection;
    const std::vector<ImageTable> tables = imageTables(file, image);

    // The resources are rewritten where they lie when they come last, and the base relocations the
    // linker puts after them follow them: nothing but their directory entry refers to where they
    // lie (they hold the addresses of other sections' pages). Both change every byte from the
    // resource section on, so only when no other table of the image lies there (merged sections).
    Placement place;
    bool placed = false;
    const SectionHeader* relocations =
        resources.virtualAddress == directory.rva ? movableRelocations(image, resources) : nullptr;
    // In place only when the resources come last or the relocations can move behind them, and no
    // other table lies from the section's start onward.
    if ((relocations || resourcesComeLast(image, resources, directory.rva)) &&
        !tableWithin(tables, {resources.virtualAddress}, {resources.pointerToRawData}, relocations != nullptr)) {
        placed = true;
        place.header = resources.headerOffset;
        place.rva = resources.virtualAddress;
        place.rawOffset = resources.pointerToRawData;
        place.replacedRawSize = resources.sizeOfRawData;
        place.movedRelocations = relocations;
    }
    // Otherwise the old resources stay as they were, and a new last section takes the new ones.
    if (!placed && !placeInNewSection(file, image, tables, place)) {
        const ImageTable* among = tableWithin(
            tables,
            {resources.virtualAddress,
             resources.virtualAddress + std::uint64_t{std::max(resources.virtualSize, resources.sizeOfRawData)}},
            {resources.pointerToRawData, resources.pointerToRawData + std::uint64_t{resources.sizeOfRawData}}, false);
        return fail(error, among ? "the image keeps " + among->what +
                                       " among the resources, and its headers have no room for a new resource section"
                                 : std::string("the image's headers have no room for another section"));
    }

    // Serialized for the chosen RVA, since its data entries hold absolute addresses.
    const Bytes section = serializeResourceTree(tree, place.rva);
    const std::uint64_t rawSize = alignUp(section.size(), image.fileAlignment);
    std::uint64_t imageSize = alignUp(std::uint64_t{place.rva} + section.size(), image.sectionAlignment);
    // The relocations, if moved, start at the first section-aligned RVA after the new resources.
    const std::uint64_t relocationRva = imageSize;
    const SectionHeader* moved = place.movedRelocations;
    Bytes relocationBytes;
    if (moved) {
        imageSize = alignUp(relocationRva + std::max(moved->virtualSize, moved->sizeOfRawData), image.sectionAlignment);
        relocationBytes.assign(file.data() + moved->pointerToRawData,
                               file.data() + moved->pointerToRawData + moved->sizeOfRawData);
    }
    // Both the file end and SizeOfImage must fit the headers' 32-bit fields, and this check runs
    // before any byte changes.
    if (place.rawOffset + rawSize + relocationBytes.size() > 0xFFFFFFFFull || imageSize > 0xFFFFFFFFull)
        return fail(error, "the resources would make the image too large");

    // Nothing is changed before this point, so a refusal leaves the image as it was.
    const std::size_t opt = image.optionalHeaderOffset;
    // Read before the headers change. The replaced raw size is 0 for a new section.
    const std::uint32_t initializedData = readU32(file, opt + kSizeOfInitializedDataField) - place.replacedRawSize;
    if (place.addsSection) {
        // A section name is 8 bytes, zero-padded. Characteristics lie at byte 36 of a section
        // header.
        const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
        std::copy(name, name + 8, file.begin() + static_cast<std::ptrdiff_t>(place.header));
        writeU32(file, place.header + 36, kInitializedReadOnlyData);
        // NumberOfSections lies 2 bytes into the 20-byte COFF file header, which sits directly
        // before the optional header.
        const std::size_t sectionCountField = image.optionalHeaderOffset - 20 + 2;
        writeU16(file, sectionCountField, static_cast<std::uint16_t>(image.sections.size() + 1));
    }
    file.resize(place.rawOffset, 0);
    file.insert(file.end(), section.begin(), section.end());
    file.resize(static_cast<std::size_t>(place.rawOffset + rawSize), 0);
    if (moved) {
        // The file now ends at rawOffset plus the padded size, which is where the relocations' raw
        // data begins.
        const std::uint32_t relocationRaw = static_cast<std::uint32_t>(file.size());
        file.insert(file.end(), relocationBytes.begin(), relocationBytes.end());
        const DataDirectory relocationDirectory = image.directory(kBaseRelocationDirectory);
        // In a section header, VirtualAddress lies at byte 12 and PointerToRawData at byte 20.
        // Each data directory entry is 8 bytes, RVA then size.
        writeU32(file, moved->headerOffset + 12, static_cast<std::uint32_t>(relocationRva));
        writeU32(file, moved->headerOffset + 20, relocationRaw);
        writeU32(file, image.dataDirectoryOffset + kBaseRelocationDirectory * 8,
                 static_cast<std::uint32_t>(relocationRva + (relocationDirectory.rva - moved->virtualAddress)));
    }

    // Bytes 8 to 20 of the header are VirtualSize, VirtualAddress, SizeOfRawData and
    // PointerToRawData.
    writeU32(file, place.header + 8, static_cast<std::uint32_t>(section.size()));
    writeU32(file, place.header + 12, place.rva);
    writeU32(file, place.header + 16, static_cast<std::uint32_t>(rawSize));
    writeU32(file, place.header + 20, static_cast<std::uint32_t>(place.rawOffset));
    writeU32(file, opt + kSizeOfImageField, static_cast<std::uint32_t>(imageSize));
    // SizeOfInitializedData gains the padded raw size of the new resources.
    writeU32(file, opt + kSizeOfInitializedDataField, initializedData + static_cast<std::uint32_t>(rawSize));
    writeU32(file, image.dataDirectoryOffset + kResourceDirectory * 8, place.rva);
    // The resource directory size is the unpadded serialized length.
    writeU32(file, image.dataDirectoryOffset + kResourceDirectory * 8 + 4, static_cast<std::uint32_t>(section.size()));
    return true;
}

} // namespace vesk::pack
