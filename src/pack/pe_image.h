// The layout of a PE image (PE32 or PE32+) as far as rewriting its resources needs it: headers,
// section table, data directories and what follows the last section.
#pragma once

#include "pack/bytes.h"

#include <optional>
#include <string>

namespace vesk::pack {

inline constexpr std::size_t kResourceDirectory = 2;
inline constexpr std::size_t kCertificateDirectory = 4;
inline constexpr std::size_t kBaseRelocationDirectory = 5;
inline constexpr std::size_t kDebugDirectory = 6;

// Offsets inside the optional header, the same for PE32 and PE32+.
inline constexpr std::size_t kSizeOfInitializedDataField = 8;
inline constexpr std::size_t kEntryPointField = 16;
inline constexpr std::size_t kSizeOfImageField = 56;
inline constexpr std::size_t kCheckSumField = 64;
inline constexpr std::size_t kSubsystemField = 68;
inline constexpr std::size_t kSectionHeaderSize = 40;

// The subsystems a launcher is built for: a window of its own, or a console.
inline constexpr std::uint16_t kGuiSubsystem = 2;
inline constexpr std::uint16_t kConsoleSubsystem = 3;

struct SectionHeader {
    std::string name;
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t sizeOfRawData = 0;
    std::uint32_t pointerToRawData = 0;
    std::uint32_t characteristics = 0;
    std::size_t headerOffset = 0; // where its 40-byte entry lies in the file
};

struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// The image as read: each field the writer changes, and where its headers lie in the file.
struct PeImage {
    bool is64 = false;
    std::uint16_t machine = 0;
    std::size_t coffHeaderOffset = 0;
    std::size_t optionalHeaderOffset = 0;
    std::size_t sectionTableOffset = 0;
    std::uint32_t sizeOfInitializedData = 0;
    std::uint32_t entryPoint = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint32_t sizeOfImage = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t checksum = 0;
    std::uint16_t subsystem = 0;
    std::vector<SectionHeader> sections;
    std::vector<DataDirectory> directories;
    std::size_t dataDirectoryOffset = 0; // of directory 0
    std::size_t imageEnd = 0;            // end of the headers and of every section's raw data
    std::size_t fileSize = 0;

    std::size_t overlaySize() const { return fileSize - imageEnd; }
    DataDirectory directory(std::size_t index) const {
        return index < directories.size() ? directories[index] : DataDirectory{};
    }
    // The section whose memory range holds `rva`, if any.
    const SectionHeader* sectionAt(std::uint32_t rva) const;
    // The file offset of `length` bytes at `rva`, when they lie within one section's raw data.
    std::optional<std::size_t> fileOffsetOf(std::uint32_t rva, std::uint32_t length) const;
    // Where entry `index` of the section table lies; the number of sections gives the spare bytes
    // after the table, where a new entry would go.
    std::size_t sectionHeaderOffset(std::size_t index) const { return sectionTableOffset + index * kSectionHeaderSize; }
    std::size_t checksumOffset() const { return optionalHeaderOffset + kCheckSumField; }
};

// Reads and checks the layout; false with a message when `file` is not a PE image it can rewrite.
bool readPeImage(const Bytes& file, PeImage& image, std::string& error);

// What the loader or a debugger finds by address in an image, other than the resources and the
// certificates: each data directory's table (the base relocations among them), the entry point,
// and the data each debug directory entry points at.
struct ImageTable {
    std::string what;          // e.g. "the import directory"
    std::size_t directory = 0; // its data directory's index; kNoDirectory for the others
    std::uint32_t rva = 0;     // 0 when it is not mapped (debug data found by file offset only)
    std::uint32_t size = 0;
    std::optional<std::size_t> fileOffset; // where its bytes lie in the file, when they do
};
inline constexpr std::size_t kNoDirectory = ~std::size_t{0};

std::vector<ImageTable> imageTables(const Bytes& file, const PeImage& image);

// The header checksum over the whole file, as the system's CheckSumMappedFile computes it (the
// checksum field itself counts as zero).
std::uint32_t peChecksum(const Bytes& file, std::size_t checksumOffset);

// Writes the header fields that a change of the resources changes, each where readPeImage() found
// it. Only the file changes: the PeImage goes on describing the file as it was read. The caller
// keeps every offset inside the headers (a new section's entry in spare bytes it checked).
class PeHeaderWriter {
  public:
    PeHeaderWriter(Bytes& file, const PeImage& image) : file_(file), image_(image) {}

    void setSectionCount(std::uint16_t count);
    void setSizeOfInitializedData(std::uint32_t size);
    void setSizeOfImage(std::uint32_t size);
    void setChecksum(std::uint32_t checksum);
    void setSubsystem(std::uint16_t subsystem);
    void setDirectory(std::size_t index, DataDirectory entry);
    // The addresses and sizes of section table entry `index`: the rest of it is left as it is.
    void setSectionPlacement(std::size_t index, const SectionHeader& section);
    // All of entry `index`: name, addresses and sizes, characteristics; zero elsewhere.
    void setSectionHeader(std::size_t index, const SectionHeader& section);

  private:
    Bytes& file_;
    const PeImage& image_;
};

// Makes the image a program of that subsystem, as the image's header says it now (its checksum
// is then out of date).
bool setPeSubsystem(Bytes& file, std::uint16_t subsystem, std::string& error);

// Recomputes and stores the header checksum: the last step of every change to an image.
bool updatePeChecksum(Bytes& file, std::string& error);

} // namespace vesk::pack
