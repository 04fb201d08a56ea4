// Class data sharing as HotSpot 13 and later take it, as far as the launcher's archive needs: the
// release the runtime folder's "release" file names (which decides the options HotSpot knows),
// the archive the VM would map (-XX:SharedArchiveFile: mapped when it begins as an archive of the
// application's classes does), and the archive it writes as it ends (-XX:ArchiveClassesAtExit
// always; -XX:+AutoCreateSharedArchive when there was none to map). The archive written is a
// header page that begins with the archive's magic, read-only, as HotSpot leaves its archives.
#pragma once

#include <string>
#include <vector>

namespace standin {

// The feature release of the runtime this library lies in (<runtime>\bin\<vm>\jvm.dll): the
// JAVA_VERSION of its "release" file; 17 without one, the release the stand-in models.
int runtimeRelease();

// Takes the sharing options of a created VM and logs a "sharing" line with what it maps and
// writes.
void startSharing(const std::vector<std::string>& options);

// As the VM ends (DestroyJavaVM, System.exit): writes the archive the options ask for, if any,
// and logs it.
void writeArchiveAtEnd();

} // namespace standin
