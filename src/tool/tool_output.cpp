/*
 * Every byte the tool prints goes through writeLine, which escapes the line with visibleText
 * before adding its own line end. writeFixedText splits constant text into such lines, and
 * formatted builds a string with printf's layout.
 */
#include "tool/tool_output.h"

#include "core/visible_text.h"

#include <cstdarg>
#include <cstdio>

namespace vesk::tool {

namespace {

std::FILE* fileOf(Stream stream) { return stream == Stream::output ? stdout : stderr; }

} // namespace

void writeLine(Stream stream, std::string_view line) {
    const std::string text = visibleText(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), fileOf(stream));
}

void writeFixedText(Stream stream, FixedText text) {
    std::string_view rest = text.view();
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        writeLine(stream, rest.substr(0, end));
        // A final '\n' ends the loop without writing an extra empty line: "a\nb\n" writes two
        // lines.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
}

std::string formatted(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    // The first vsnprintf uses up its argument list, so the second call needs this copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    if (length > 0) {
        // One more byte for the terminator vsnprintf writes, which is dropped again below; a
        // length of zero or less gives an empty string.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

} // namespace vesk::tool
