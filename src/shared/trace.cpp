#include "shared/trace.h"

#include <atomic>

namespace vesk::trace {

namespace {

// The one sink of the process, installed by the entry point before the launch begins. Lines come
// from the Java, splash and instance threads too, so the pointer is read atomically.
std::atomic<TraceSink*> activeSink = nullptr;

} // namespace

void install(TraceSink* sink) { activeSink = sink; }

bool enabled() { return activeSink != nullptr; }

void line(std::initializer_list<WideView> pieces) {
    TraceSink* const sink = activeSink;
    if (!sink)
        return;
    WideString text;
    for (WideView piece : pieces)
        text += piece;
    sink->writeLine(text);
}

bool replacesMessageBoxes() {
    TraceSink* const sink = activeSink;
    return sink && sink->replacesMessageBoxes();
}

} // namespace vesk::trace
