#include "shared/trace.h"

namespace vesk::trace {

namespace {

// The one sink of the process, installed by the entry point before the launch begins.
TraceSink* activeSink = nullptr;

} // namespace

void install(TraceSink* sink) { activeSink = sink; }

bool enabled() { return activeSink != nullptr; }

void line(std::initializer_list<WideView> pieces) {
    if (!activeSink)
        return;
    WideString text;
    for (WideView piece : pieces)
        text += piece;
    activeSink->writeLine(text);
}

bool replacesMessageBoxes() { return activeSink && activeSink->replacesMessageBoxes(); }

} // namespace vesk::trace
