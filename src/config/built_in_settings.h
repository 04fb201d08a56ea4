// The settings block a packaging step may build into the executable, parsed into a table.
#pragma once

#include "config/block_text.h"
#include "config/settings_source.h"

#include <optional>

namespace vesk {

class BuiltInSettings : public SettingsSource {
  public:
    BuiltInSettings() = default;
    explicit BuiltInSettings(const WideString& text) { parse(text); }

    // Clears the table and fills it from UTF-16 text with CR LF line ends.
    void parse(const WideString& text) { block_ = parseBlockText(text); }

    // The first pair of that key (case-sensitive) in the first section of that name.
    std::optional<WideString> lookup(const WideString& section, const WideString& key) const;

    WideString getValue(const WideString& section, const WideString& key) const override;

  private:
    BlockText block_;
};

} // namespace vesk
