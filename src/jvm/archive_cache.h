// The launch's step of class data sharing: what the runtime, the options and the user's cache
// folder allow, the cache folder kept tidy, and the options that map or write the archive.
#pragma once

#include "core/text.h"

namespace vesk {

struct LaunchContext;

// With "Class Data Sharing", adds the options that map the application's archive or have the VM
// write one, right after the class path option of `vm.jvmOptions`; the trace says what and why,
// or why nothing. A launch first renames a finished archive into place and removes stale and
// broken files; one that is only explained reads the folder and changes nothing. Whatever happens
// here, the launch goes on.
void addClassDataSharing(LaunchContext& context, const WideString& classPath);

// Once the VM was created with -XX:ArchiveClassesAtExit: marks this process's partial archive, so
// that a later launch tells a VM that did not start with the option from one that ended without
// writing.
void noteVmCreatedForArchive(const LaunchContext& context);

} // namespace vesk
