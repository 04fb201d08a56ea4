#include "platform/resources.h"

namespace vesk::platform {

namespace {

struct MessageText {
    std::uint32_t id;
    const char16_t* text;
};

// The host has no string table in its executable: the same texts are compiled in.
constexpr MessageText messageTexts[] = {
#define VESK_MESSAGE(name, number, text) {number, u##text},
#include "resources/messages.def"
#undef VESK_MESSAGE
};

} // namespace

WideString loadStringResource(std::uint32_t id) {
    for (const MessageText& message : messageTexts)
        if (message.id == id)
            return message.text;
    return {};
}

} // namespace vesk::platform
