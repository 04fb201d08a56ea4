/*
 * Two formatters: formatText walks the format once, giving values out in order to the few
 * specifiers it knows, while formatCText runs vsnprintf into a stack buffer and, only when that is
 * too small, again into a string of the measured size.
 */
#include "platform/format.h"

#include <cstdio>

namespace vesk::platform {

namespace {

// Counted in UTF-16 units; a long text can overshoot it before the final trim.
constexpr std::size_t maximumLength = 1024;

} // namespace

// The host's stand-in for the system formatter: %s (or %ls) takes a text, %d or %i a signed
// integer, %% is a percent sign; anything else is copied as written.
WideString formatText(const WideString& format, std::initializer_list<FormatValue> values) {
    WideString out;
    auto next = values.begin();
    // A value of the wrong type is still used up; past the last value nothing is written.
    auto take = [&]() -> const FormatValue* { return next == values.end() ? nullptr : &*next++; };
    for (std::size_t i = 0; i < format.size() && out.size() < maximumLength; ++i) {
        if (format[i] != u'%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        std::size_t type = i + 1;
        // "%ls" moves onto the "s", so it reads as "%s".
        if (format[type] == u'l' && type + 1 < format.size() && format[type + 1] == u's')
            ++type;
        switch (format[type]) {
        case u'%':
            out += u'%';
            break;
        case u's':
            if (const FormatValue* value = take())
                if (const auto* text = std::get_if<WideString>(value))
                    out += *text;
            break;
        case u'd':
        case u'i':
            if (const FormatValue* value = take())
                if (const auto* number = std::get_if<std::int32_t>(value))
                    out += decimalText(*number);
            break;
        default:
            // For example "%x" is copied whole and takes no value.
            out += format.substr(i, type - i + 1);
            break;
        }
        i = type;
    }
    if (out.size() > maximumLength)
        out.resize(maximumLength);
    return out;
}

std::string formatCText(const char* format, std::va_list arguments) {
    char scratch[1024];
    // vsnprintf uses up the list, so the second pass needs this copy.
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(scratch, sizeof scratch, format, arguments);
    std::string text;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof scratch) {
        text.assign(scratch, static_cast<std::size_t>(length));
    } else if (length > 0) {
        // For example length 1500 gets 1501 bytes for the terminator, then is trimmed to 1500; a
        // negative length leaves the text empty.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

} // namespace vesk::platform
