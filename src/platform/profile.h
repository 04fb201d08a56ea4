// INI (profile) files, read and written with the system's profile semantics.
#pragma once

#include "core/text.h"

namespace vesk::platform {

// The value of a key; empty when the file, the section or the key is missing.
WideString readProfileString(const WideString& file, const WideString& section, const WideString& key);

// Writes one key, creating the file or section as needed.
bool writeProfileString(const WideString& file, const WideString& section, const WideString& key,
                        const WideString& value);

} // namespace vesk::platform
