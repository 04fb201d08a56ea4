#include "pack/embedded_jar.h"

#include "pack/bytes.h"
#include "pack/failure.h"
#include "pack/zip_format.h"

#include <limits>

namespace vesk::pack {

namespace {

using namespace zip;

// The end-of-directory record: the last one whose comment reaches exactly to the end of the
// archive, as zip readers look for it.
bool findEndOfDirectory(const Bytes& jar, std::size_t& position) {
    const auto end = findEndRecord(jar, endRecordSearchStart(jar), [&](std::size_t at) {
        return at + kEndOfDirectorySize + readU16(jar, at + 20) == jar.size();
    });
    position = end.value_or(0);
    return end.has_value();
}

} // namespace

bool carriesEmbeddedJar(const Bytes& file, std::size_t overlayStart) {
    if (file.size() < kEndOfDirectorySize || overlayStart > file.size() - kEndOfDirectorySize)
        return false;
    return findEndRecord(file, overlayStart,
                         [&](std::size_t at) { return readU32(file, at + 12) <= at - overlayStart; })
        .has_value();
}

bool appendEmbeddedJar(Bytes& image, const Bytes& jar, std::string& error) {
    std::size_t end = 0;
    if (!findEndOfDirectory(jar, end))
        return fail(error, "the jar is not a zip archive (no end of central directory record)");
    if (end >= kZip64LocatorSize && readU32(jar, end - kZip64LocatorSize) == kZip64LocatorSignature)
        return fail(error, "the jar is a ZIP64 archive, which cannot be embedded");
    const std::uint32_t entryCount = readU16(jar, end + 10);
    const std::uint32_t directorySize = readU32(jar, end + 12);
    const std::uint32_t recordedDirectoryOffset = readU32(jar, end + 16);
    if (entryCount == 0xFFFF || directorySize == kZip64Marker || recordedDirectoryOffset == kZip64Marker)
        return fail(error, "the jar is a ZIP64 archive, which cannot be embedded");
    if (directorySize > end)
        return fail(error, "the jar's central directory is damaged");
    // The offsets stay as the jar records them, relative to its own start: zip readers, the VM's
    // among them, find that start from where the directory really lies (its position less its
    // recorded offset) and check that a local header begins there. That still holds once a
    // signature is appended behind the archive, when the end record no longer ends the file;
    // offsets moved to count from the start of the executable would point the check at the
    // image's own header, and the VM would no longer open the file.
    const std::size_t directoryStart = end - directorySize;
    if (recordedDirectoryOffset > directoryStart)
        return fail(error, "the jar's central directory is damaged");
    if (image.size() + jar.size() + 1 > std::numeric_limits<std::uint32_t>::max())
        return fail(error, "the launcher and the jar together exceed the 4 GiB that a zip archive can address");
    std::size_t at = directoryStart;
    for (std::uint32_t entry = 0; entry < entryCount; ++entry) {
        if (at + kDirectoryEntrySize > end || readU32(jar, at) != kDirectoryEntrySignature)
            return fail(error, "the jar's central directory is damaged");
        const std::uint32_t localOffset = readU32(jar, at + 42);
        if (localOffset == kZip64Marker)
            return fail(error, "the jar is a ZIP64 archive, which cannot be embedded");
        if (localOffset > recordedDirectoryOffset)
            return fail(error, "the jar's central directory is damaged");
        at += kDirectoryEntrySize + readU16(jar, at + 28) + readU16(jar, at + 30) + readU16(jar, at + 32);
    }
    if (at > end)
        return fail(error, "the jar's central directory is damaged");
    Bytes appended = jar;
    // An even length, by one more byte of comment: header checksum tools disagree about a last
    // odd byte (some leave it out), and the archive stays exact to its end.
    const std::uint32_t commentLength = readU16(appended, end + 20);
    if ((image.size() + appended.size()) % 2 != 0 && commentLength < kLongestComment) {
        appended.push_back(0);
        writeU16(appended, end + 20, static_cast<std::uint16_t>(commentLength + 1));
    }
    image.insert(image.end(), appended.begin(), appended.end());
    return true;
}

} // namespace vesk::pack
