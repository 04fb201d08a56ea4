/*
 * Checks that shortText reads a value of a key opened through ExportedRegistry only when it is
 * string or expandable-string data ending in a terminator within the character limit. Each case
 * loads a .reg text holding one value line under one key into a fresh RegistryExport. It then
 * opens that key under the current-user root in the standard view and reads the value with a limit
 * of 12.
 */
#include "core/registry_export.h"
#include "pack/exported_registry.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vesk {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// A short string value is read as the link colours are: of string type, with its terminator,
// in at most 12 characters counting the terminator.
TEST(RegistryKeyTest, ReadsAShortTextOnlyFromAStringThatFitsWithItsTerminator) {
    struct Case {
        const char* name;
        const char* line; // after [HKEY_CURRENT_USER\Software\Test]
        std::optional<WideString> text;
    };
    // Worked limits: 255,255,255 is 11 characters plus the terminator, so it fits in 12, while a
    // leading blank makes it 13 and gives no value. The binary case repeats the bytes of an
    // expandable case that does give a value, yet it gives nothing, so the data type is checked as
    // well as the content.
    const Case cases[] = {
        {"plain string", R"("Value"="255,0,0")", u"255,0,0"},
        {"empty string", R"("Value"="")", u""},
        {"eleven characters and the terminator", R"("Value"="255,255,255")", u"255,255,255"},
        {"twelve characters and the terminator", R"("Value"=" 255,255,255")", std::nullopt},
        {"expandable string", R"("Value"=hex(2):31,00,2c,00,32,00,2c,00,33,00,00,00)", u"1,2,3"},
        {"text after the terminator, within the limit", R"("Value"=hex(2):31,00,00,00,32,00)", u"1"},
        {"no terminator", R"("Value"=hex(2):31,00,2c,00)", std::nullopt},
        {"an odd last byte", R"("Value"=hex(2):31,00,2c)", std::nullopt},
        {"binary data of a text", R"("Value"=hex:31,00,2c,00,32,00,2c,00,33,00,00,00)", std::nullopt},
        {"dword", R"("Value"=dword:00000001)", std::nullopt},
    };
    for (const Case& c : cases) {
        RegistryExport registry;
        std::string error;
        ASSERT_TRUE(registry.add(std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                                             "[HKEY_CURRENT_USER\\Software\\Test]\r\n") +
                                     c.line + "\r\n",
                                 error))
            << c.name << ": " << error;
        const auto key =
            ExportedRegistry(registry).open(RegistryRoot::currentUser, u"Software\\Test", RegistryView::standard);
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key.shortText(u"Value", 12), c.text) << c.name;
        // A missing name must give no value at all, unlike the empty-string case, which gives an
        // empty text.
        EXPECT_EQ(key.shortText(u"Missing", 12), std::nullopt) << c.name;
    }
}

} // namespace
} // namespace vesk
