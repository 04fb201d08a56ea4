// Every line the tool writes to standard output or standard error passes through here, escaped
// for the terminal: version strings, resource names, settings, paths and messages come from
// files the tool did not write, and none of their characters may act on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace vesk::tool {

enum class Stream { output, error };

// Writes `line` as one line: every control character in it, a line feed included, shown as an
// escape (see visibleText), then the line end.
void writeLine(Stream stream, std::string_view line);

// The tool's own fixed text of several lines (a usage text): each '\n' ends a line. Only a
// constant can be given, so text read from a file cannot come this way.
class FixedText {
  public:
    consteval FixedText(const char* text) : text_(text) {}
    std::string_view view() const { return text_; }

  private:
    const char* text_;
};
void writeFixedText(Stream stream, FixedText text);

// printf's layout, for building a line to write.
#ifdef __MINGW32__
std::string formatted(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

} // namespace vesk::tool
