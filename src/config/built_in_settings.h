// The settings block a packaging step may build into the executable, parsed into a table.
#pragma once

#include "config/settings_source.h"

#include <optional>
#include <vector>

namespace vesk {

class BuiltInSettings : public SettingsSource {
  public:
    BuiltInSettings() = default;
    explicit BuiltInSettings(const WideString& text) { parse(text); }

    // Clears the table and fills it from UTF-16 text with CR LF line ends.
    void parse(const WideString& text);

    // The first pair of that key (case-sensitive) in the first section of that name.
    std::optional<WideString> lookup(const WideString& section, const WideString& key) const;

    WideString getValue(const WideString& section, const WideString& key) const override;

    // No section at all: every lookup misses.
    bool empty() const { return sections_.empty(); }

  private:
    struct Pair {
        WideString key;
        WideString value;
    };
    struct Section {
        WideString name;
        std::vector<Pair> pairs;
    };
    std::vector<Section> sections_;
};

} // namespace vesk
