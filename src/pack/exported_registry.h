// A registry export read as the launcher on the exporting machine would read its registry.
#pragma once

#include "core/registry_export.h"
#include "platform/registry.h"

namespace vesk {

// Keys of a registry export, opened as a process reading the given view of 64-bit Windows finds
// them: the 32-bit view of HKEY_LOCAL_MACHINE\Software lies under Software\WOW6432Node, the
// user's Software is one for both views, and the default view is that of a 64-bit process. The
// export must outlive the provider and every key it opens.
class ExportedRegistry final : public platform::RegistryProvider {
  public:
    explicit ExportedRegistry(const RegistryExport& source) : source_(source) {}

    platform::RegistryKey open(platform::RegistryRoot root, const WideString& path,
                               platform::RegistryView view) const override;

  private:
    const RegistryExport& source_;
};

} // namespace vesk
