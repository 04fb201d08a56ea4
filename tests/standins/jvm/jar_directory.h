// Whether a jar on the class path holds a class file, read from the file as the class loader
// reads it (see zip_directory.h for the rule): a jar appended to other bytes (an executable
// carrying its jar, signed or not) is found as the bare jar is.
#pragma once

#include <string>

namespace standin {

// `entryName` as stored (UTF-8, "/"-separated); false as well when the file cannot be read or is
// no archive the zip reader accepts, which Java's class loader skips.
bool jarHoldsEntry(const std::wstring& path, const std::string& entryName);

} // namespace standin
