// A forwarded launch reaching the running application: its secondaryMain with the arguments.
#pragma once

#include "core/text.h"

#include <cstdint>

namespace vesk {

struct LaunchContext;

// What the listener hands to each worker; the worker frees it.
struct ForwardedCall {
    std::uint32_t senderThreadId; // the later instance's thread that waits for the answer
    StringList arguments;         // its list, copied out of the block as the message arrived
    LaunchContext* context;
};

// Body of a worker thread.
std::uint32_t handleForwardedCall(ForwardedCall* call);

// Once main has started: attaches, calls secondaryMain(String[]) (void, else int) with the
// forwarded list and answers the later instance (0 before a void call, an int call's result
// after it). Nothing is answered when there is nothing to call. Always true.
bool dispatchToSecondaryMain(LaunchContext& context, std::uint32_t senderThreadId, const StringList& arguments);

} // namespace vesk
