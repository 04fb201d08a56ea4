#include "platform/files.h"
#include "platform/posix/host_path.h"
#include "platform/posix/owned_handles.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <optional>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>

namespace vesk::platform {

namespace {

// The mapping the file functions read paths through while a tool explains a Windows launcher.
const std::vector<DriveFolder>* liveDrives = nullptr;

bool hasDriveLetter(const WideString& path) {
    return path.size() >= 2 && path[1] == u':' &&
           ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

bool isShare(const WideString& path) {
    return path.size() >= 2 && (path[0] == u'\\' || path[0] == u'/') && (path[1] == u'\\' || path[1] == u'/');
}

const DriveFolder* driveOf(const WideString& path) {
    const char16_t letter = path[0] >= u'a' ? static_cast<char16_t>(path[0] - u'a' + u'A') : path[0];
    for (const DriveFolder& drive : *liveDrives)
        if (drive.letter == letter)
            return &drive;
    return nullptr;
}

WideString withoutTrailingSlashes(WideString folder) {
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    return folder;
}

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The name in the folder that equals `name` without regard to ASCII case, as Windows and Wine
// find names (the name itself when it exists as written); none when the folder holds no such name.
std::optional<std::string> nameInFolder(const std::string& folder, const std::string& name) {
    if (exists(folder + "/" + name))
        return name;
    const OwnedDirectory directory(opendir(folder.empty() ? "/" : folder.c_str()));
    if (!directory)
        return std::nullopt;
    while (const dirent* entry = readdir(directory.get()))
        if (strcasecmp(entry->d_name, name.c_str()) == 0)
            return std::string(entry->d_name);
    return std::nullopt;
}

// <folder>/<rest>, with `rest` (components separated by "/") resolved as Windows resolves a full
// path before it touches a file: "." and empty components go, ".." takes the one before it away,
// and at the drive's root stays there, so no path of the drive leaves its folder. Each component
// is then spelt as the folder spells it, down to the first that is not there (nothing below it
// is, and a path longer than the system takes names nothing): one lookup per existing folder,
// however long the path.
std::string resolvedBelow(std::string folder, const std::string& rest) {
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string_view name = std::string_view(rest).substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        start = end + 1;
    }
    bool resolving = true;
    for (std::string& name : names) {
        resolving =
            resolving && name.find_first_of("*?") == std::string::npos && folder.size() + 1 + name.size() < PATH_MAX;
        if (resolving) {
            const std::optional<std::string> found = nameInFolder(folder, name);
            resolving = found.has_value();
            if (found)
                name = *found;
        }
        folder += '/';
        folder += name;
    }
    if (!rest.empty() && rest.back() == '/')
        folder += '/'; // a trailing separator stays
    return folder;
}

} // namespace

DriveMapping::DriveMapping(std::vector<DriveFolder> drives) : drives_(std::move(drives)) {
    for (DriveFolder& drive : drives_)
        drive.folder = withoutTrailingSlashes(std::move(drive.folder));
    liveDrives = &drives_;
}

DriveMapping::~DriveMapping() { liveDrives = nullptr; }

WideString DriveMapping::windowsPath(const WideString& path) const {
    const DriveFolder* closest = nullptr;
    for (const DriveFolder& drive : drives_) {
        const WideString& folder = drive.folder;
        const bool holds = folder == u"/" ? !path.empty() && path.front() == u'/'
                                          : path.compare(0, folder.size(), folder) == 0 &&
                                                (path.size() == folder.size() || path[folder.size()] == u'/');
        if (holds && (!closest || folder.size() > closest->folder.size()))
            closest = &drive;
    }
    if (!closest)
        return path;
    WideString rest = path.substr(closest->folder == u"/" ? 0 : closest->folder.size());
    if (rest.empty())
        rest = u"/";
    return WideString(1, closest->letter) + u":" + replaceAll(rest, u'/', u'\\');
}

bool isCheckable(const WideString& path) {
    if (!liveDrives)
        return true;
    if (isShare(path))
        return false;
    return !hasDriveLetter(path) || driveOf(path) != nullptr;
}

std::string hostPath(const WideString& path) {
    if (!liveDrives)
        return toUtf8(path);
    if (isShare(path))
        return {};
    if (!hasDriveLetter(path))
        return toUtf8(replaceAll(path, u'\\', u'/'));
    const DriveFolder* drive = driveOf(path);
    if (!drive)
        return {};
    const std::string rest = toUtf8(replaceAll(path.substr(2), u'\\', u'/'));
    if (drive->folder == u"/") {
        const std::string below = resolvedBelow("", rest);
        return below.empty() ? "/" : below;
    }
    return resolvedBelow(toUtf8(drive->folder), rest);
}

} // namespace vesk::platform
