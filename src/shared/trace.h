// The decision trace: what the launch read, found, passed over and chose, one line of text per
// decision. Nothing is written unless the entry point installed a sink; then every subsystem
// reports through the same one.
#pragma once

#include "core/text.h"

#include <initializer_list>

namespace vesk {

class TraceSink {
  public:
    virtual ~TraceSink() = default;
    // One complete line, without its line end.
    virtual void writeLine(const WideString& line) = 0;
    // True when the launch is only being explained: a message box it would show becomes a line.
    virtual bool replacesMessageBoxes() const { return false; }
};

namespace trace {

// Installs the process's sink (or none with nullptr); the sink outlives every report.
void install(TraceSink* sink);

// True while a sink is installed: callers test it before building costly lines.
bool enabled();

// Writes the pieces joined as one line; does nothing without a sink.
void line(std::initializer_list<WideView> pieces);

// True when message boxes are to be written as lines instead of shown.
bool replacesMessageBoxes();

} // namespace trace

} // namespace vesk
