/*
 * Derives configuration paths from strings alone, the separator taken from the path style, so the
 * same rules serve each platform without asking the file system.
 */
#include "config/config_paths.h"

namespace vesk {

namespace {

// Everything after the last separator, or the whole path without one: posix "/opt/app/run" gives
// "run".
WideString fileNameOf(const WideString& path, PathStyle style) {
    const std::size_t separator = path.rfind(separatorOf(style));
    return separator == WideString::npos ? path : path.substr(separator + 1);
}

} // namespace

std::optional<WideString> iniPathFor(const WideString& executablePath, PathStyle style) {
    // Only posix allows a dot-free file name: "/opt/app/run" becomes "/opt/app/run.ini".
    if (style == PathStyle::posix && fileNameOf(executablePath, style).find(u'.') == WideString::npos)
        return executablePath + u".ini";
    const std::size_t dot = executablePath.rfind(u'.');
    if (dot == WideString::npos)
        return std::nullopt;
    // "C:\App\run.exe" keeps "C:\App\run." and becomes "C:\App\run.ini".
    return executablePath.substr(0, dot + 1) + u"ini";
}

WideString folderSafeProductName(const WideString& productName) {
    static constexpr WideView forbidden = u"\\?\"|><:/*";
    WideString name;
    for (char16_t c : productName)
        if (forbidden.find(c) == WideView::npos)
            name += c;
    return name;
}

PerUserLocation perUserLocation(const WideString& appData, const WideString& productName, const WideString& productCode,
                                const WideString& sourcePath, PathStyle style) {
    if (!isFullPath(appData, style))
        return {};
    // Only the last extension is dropped: "tool.v2.exe" gives "tool.v2.ini".
    WideString fileName = fileNameOf(sourcePath, style);
    const std::size_t dot = fileName.rfind(u'.');
    if (dot != WideString::npos)
        fileName.erase(dot);
    fileName += u".ini";

    const char16_t separator = separatorOf(style);
    PerUserLocation location;
    location.productFolder = appData + separator + folderSafeProductName(productName);
    location.codeFolder = location.productFolder + separator + productCode;
    location.file = location.codeFolder + separator + fileName;
    return location;
}

} // namespace vesk
