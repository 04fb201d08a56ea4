#include "platform/files.h"

namespace vesk::platform {

// Windows reads its own drives: the mapping changes nothing there.
DriveMapping::DriveMapping(std::vector<DriveFolder> drives) : drives_(std::move(drives)) {}

DriveMapping::~DriveMapping() = default;

WideString DriveMapping::windowsPath(const WideString& path) const { return path; }

bool isCheckable(const WideString&) { return true; }

} // namespace vesk::platform
