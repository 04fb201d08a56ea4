// INI (profile) files, read and written with the system's profile semantics.
#pragma once

#include "core/text.h"

namespace vesk::platform {

// The value of a key; empty when the file, the section or the key is missing.
WideString readProfileString(const WideString& file, const WideString& section, const WideString& key);

// The names of the keys in a section, as the profile functions list the section (each line up to
// its "="); empty when the file or the section is missing. One call for a section costs what one
// value costs: a reader that asks for many keys skips those the section cannot hold.
StringList readProfileKeyNames(const WideString& file, const WideString& section);

// The names of the file's sections, as the profile functions list them; empty when the file is
// missing. One call tells a reader which sections it need not list at all.
StringList readProfileSectionNames(const WideString& file);

// Writes one key, creating the file or section as needed.
bool writeProfileString(const WideString& file, const WideString& section, const WideString& key,
                        const WideString& value);

} // namespace vesk::platform
