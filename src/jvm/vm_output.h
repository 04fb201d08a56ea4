// The VM's own words. Whatever the VM prints goes through the JNI "vfprintf" hook passed with its
// options: the hook forwards each piece at once to the process's standard output or error, as
// the VM meant it, and while the VM is being created it also keeps the last of them, so that a
// creation that fails can be reported with the VM's reasons.
#pragma once

#include "core/text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

struct LaunchContext;
struct VmCreationOutput;

// How much of what the VM writes during its creation is kept: its last bytes.
inline constexpr std::size_t keptCreationOutput = 4096;

// The hook, as the extra information of the "vfprintf" option.
void* vmOutputHook();

// Until endCreationCapture the hook also keeps what the VM writes in `context.vm.creationOutput`.
// Learns the C runtimes loaded by now, the VM's among them, to tell the VM's standard output from
// its standard error from then on.
void beginCreationCapture(LaunchContext& context);

// Ends the keeping and gives the context whose VM was being created; null when the keeping had
// ended already, so that of two ends (creation returning, the VM aborting) only one reports.
LaunchContext* endCreationCapture();

// What the VM wrote during its creation, from its first whole line that was kept, in the VM's
// code page (the ANSI code page on Windows, UTF-8 on POSIX).
std::string creationOutputBytes(VmCreationOutput& output);

// Appends `bytes` to `tail` and drops its oldest bytes beyond `limit`, noting in `cut` that it did.
void keepTail(std::string& tail, bool& cut, std::string_view bytes, std::size_t limit);

// The tail from its first whole line on when its start was dropped; all of it otherwise.
std::string wholeLinesOf(const std::string& tail, bool cut);

} // namespace vesk
