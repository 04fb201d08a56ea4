#pragma once

#include "core/text.h"

namespace vesk {

// A reader of settings addressed by section and key; empty text when there is no value.
class SettingsSource {
  public:
    virtual ~SettingsSource() = default;
    virtual WideString getValue(const WideString& section, const WideString& key) const = 0;
};

} // namespace vesk
