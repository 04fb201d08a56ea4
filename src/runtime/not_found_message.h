// What the runtime-not-found dialog tells the user: the runtime the application needs and where
// to get one.
#pragma once

#include "core/text.h"
#include "resources/resource_ids.h"

namespace vesk {

struct LaunchContext;

// The download page the dialog links to when "Download Page" is not set.
inline constexpr char16_t defaultDownloadPage[] = u"" VESK_DEFAULT_DOWNLOAD_PAGE;

// "latest version", "minimum version 1.6", "version between 1.6 and 1.6", ... from the bounds;
// a bound of all zeros or all 65535 counts as absent.
WideString describeVersionRequirement(const LaunchContext& context);

// The dialog's message: the server-runtime text for "JVM Type" "server", the plain one otherwise,
// with the requirement in its place.
WideString composeNotFoundMessage(const LaunchContext& context);

// The configured "Download Page", or the default one.
WideString downloadPageOf(const LaunchContext& context);

} // namespace vesk
