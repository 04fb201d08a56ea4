// "Virtual Machine Parameters": tokens, quoting, memory shares and the Java thread's stack.
#pragma once

#include "core/text.h"
#include "platform/memory.h"

#include <cstdint>

namespace vesk {

struct LaunchContext;

// Splits the text at blanks outside quoted parts, processes each token and appends it.
void appendVmParameters(LaunchContext& context, const WideString& text, StringList& options);

// The parameters as the launcher reads them: split at blanks outside quoted parts, each with its
// quote pairs removed. The launch and vesk-pack's check both read them through this.
StringList splitVmParameters(const WideString& text);

// Where the token starting at `start` ends: the first blank not inside a quoted part.
std::size_t vmParameterEnd(const WideString& text, std::size_t start);

// Removes quote pairs; a doubled closing quote leaves one quote as a literal character.
WideString unquoteVmParameter(WideString token);

// True for "-Xms", "-Xmx" or "-Xss" options ending in P/p (physical memory) or T/t (address space).
bool isMemoryShare(const WideString& token);

// -Xmx50:256:1024P: 50 percent of the base, at least 256 MB, at most 1024 MB, as a size in K.
WideString applyMemoryShare(const WideString& token, const platform::MemoryStatus& memory);

// The "-Xss" value in bytes (K, M and G units), 0 when it cannot be read.
std::uint32_t parseStackSize(const WideString& value);

} // namespace vesk
