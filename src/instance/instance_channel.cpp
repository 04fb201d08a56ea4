#include "instance/instance_channel.h"

#include "instance/forwarded_arguments.h"
#include "instance/instance_block.h"
#include "instance/instance_names.h"
#include "instance/secondary_main.h"
#include "platform/instance_objects.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

#include <atomic>

namespace vesk {

namespace {

// How long a later instance gives a first instance that is still starting its listener: it has
// made the block but not yet stored the listener's id, or the listener cannot receive yet.
constexpr int listenerStartAttempts = 200; // of 10 ms each

std::uint32_t sharedValue(std::uint32_t& field) { return std::atomic_ref<std::uint32_t>(field).load(); }

std::uint32_t listenerEntry(void* argument) { return runInstanceListener(*static_cast<LaunchContext*>(argument)); }

std::uint32_t workerEntry(void* argument) { return handleForwardedCall(static_cast<ForwardedCall*>(argument)); }

// Single instance fails open: the launch runs on its own, and the trace says why.
bool ordinaryInstance(LaunchContext& context, WideView reason) {
    trace::line({u"single instance: off for this launch, which runs as an ordinary instance: ", reason});
    context.instance.singleInstance = false;
    return true;
}

void releaseBlock(LaunchContext& context) {
    if (context.instance.instanceBlock) {
        platform::unmapSharedBlock(context.instance.instanceBlock, instanceBlockSize);
        context.instance.instanceBlock = nullptr;
    }
    context.instance.instanceMapping.reset();
}

// A first instance that cannot listen gives the block up as well, before its header says anything:
// later launches then find no block and run in full like this one, instead of waiting for a
// listener that never comes.
bool ordinaryInstanceWithoutBlock(LaunchContext& context, WideView reason) {
    context.vm.mainStartedEvent.reset();
    releaseBlock(context);
    return ordinaryInstance(context, reason);
}

// The "list taken" message, unless it could be mistaken for the instance message.
std::uint32_t listTakenMessage(std::uint32_t instanceMessage) {
    const std::uint32_t message = platform::registerMessage(listTakenMessageName);
    return message == instanceMessage ? 0 : message;
}

bool startListening(LaunchContext& context, const WideString& name) {
    InstanceBlock& block = *context.instance.instanceBlock;
    // Without the event a worker could not wait for main: no single-instance operation then.
    context.vm.mainStartedEvent.reset(platform::createNamedEvent(instanceEventName(name)));
    if (!context.vm.mainStartedEvent)
        return ordinaryInstanceWithoutBlock(context, u"the event " + instanceEventName(name) + u" cannot be made");
    const std::uint32_t messageId = platform::registerMessage(name);
    if (messageId == 0)
        return ordinaryInstanceWithoutBlock(context, u"the message " + name + u" cannot be registered");
    context.instance.listTakenMessage = listTakenMessage(messageId);
    std::atomic_ref<std::uint32_t>(block.messageId).store(messageId);
    std::atomic_ref<std::uint32_t>(block.firstProcessId).store(platform::currentProcessId());
    context.instance.listenerThread.reset(platform::startThread(listenerEntry, &context, &block.listenerThreadId));
    if (!context.instance.listenerThread)
        return ordinaryInstanceWithoutBlock(context, u"the listener thread cannot be started");
    return true;
}

bool firstInstanceEnded(platform::NativeHandle process) {
    std::uint32_t exitCode = 0;
    return process && platform::processHasEnded(process, exitCode);
}

// Posts the forwarded call, giving a first instance that is still starting its listener time to
// finish, as long as it runs.
bool postForwardedCall(LaunchContext& context) {
    InstanceBlock& block = *context.instance.instanceBlock;
    for (int attempt = 0;; ++attempt) {
        const std::uint32_t listener = sharedValue(block.listenerThreadId);
        if (listener != 0 &&
            platform::postThreadMessage(listener, sharedValue(block.messageId), platform::currentThreadId()))
            return true;
        if (attempt >= listenerStartAttempts || firstInstanceEnded(context.instance.firstInstanceProcess.get()))
            return false;
        platform::sleepMilliseconds(10);
    }
}

bool forwardToFirstInstance(LaunchContext& context, const WideString& name) {
    InstanceBlock& block = *context.instance.instanceBlock;
    context.instance.firstInstanceProcess.reset(platform::openProcessForQuery(sharedValue(block.firstProcessId)));
    // One later instance at a time owns the argument area, from writing its list until the first
    // instance has copied it out (it says so), so that no list is overwritten before it is read.
    context.instance.instanceGuard.reset(
        platform::createNamedGuard(instanceGuardName(name), context.instance.instanceMapping.get()));
    if (context.instance.instanceGuard &&
        !platform::acquireGuardUnlessEnded(context.instance.instanceGuard.get(),
                                           context.instance.firstInstanceProcess.get()))
        return true; // the first instance ended meanwhile: the wait gives its exit code
    if (!writeForwardedArguments(context))
        return false;
    context.instance.listTakenMessage = listTakenMessage(sharedValue(block.messageId));
    platform::createMessageQueue(); // the answer is posted to this thread
    return postForwardedCall(context);
}

void releaseInstanceGuard(LaunchContext& context) {
    if (context.instance.instanceGuard) {
        platform::releaseGuard(context.instance.instanceGuard.get());
        context.instance.instanceGuard.reset();
    }
}

} // namespace

bool openInstanceChannel(LaunchContext& context) {
    if (!context.instance.singleInstance)
        return true;

    const WideString name = instanceObjectName();
    if (name.empty())
        return ordinaryInstance(context, u"the launcher's own path cannot be read");
    bool existed = false;
    WideString refusal;
    context.instance.instanceMapping.reset(platform::createSharedBlock(name, instanceBlockSize, existed, refusal));
    if (!context.instance.instanceMapping)
        return ordinaryInstance(context, refusal);
    context.instance.isFirstInstance = !existed;
    context.instance.instanceBlock = static_cast<InstanceBlock*>(
        platform::mapSharedBlock(context.instance.instanceMapping.get(), instanceBlockSize));
    if (!context.instance.instanceBlock)
        return ordinaryInstance(context, u"the shared block " + name + u" cannot be mapped");
    return context.instance.isFirstInstance ? startListening(context, name) : forwardToFirstInstance(context, name);
}

bool writeForwardedArguments(LaunchContext& context) {
    return encodeForwardedArguments(context.arguments, *context.instance.instanceBlock);
}

std::uint32_t runInstanceListener(LaunchContext& context) {
    platform::createMessageQueue();
    const std::uint32_t messageId = sharedValue(context.instance.instanceBlock->messageId);
    platform::ThreadMessage received;
    while (platform::waitForThreadMessage(received)) {
        if (received.message != messageId)
            continue;
        // The list is copied as the message arrives, and the sender told so: the argument area is
        // free for the next later instance while this call waits for main or runs.
        auto* call =
            new ForwardedCall{received.wParam, readForwardedArguments(*context.instance.instanceBlock), &context};
        if (context.instance.listTakenMessage != 0)
            platform::postThreadMessage(received.wParam, context.instance.listTakenMessage, 0); // a failure is ignored
        if (!platform::startDetachedThread(workerEntry, call))
            delete call;
    }
    return 0;
}

std::int32_t waitForInstanceReply(LaunchContext& context) {
    platform::OwnedHandle opened;
    platform::NativeHandle process = context.instance.firstInstanceProcess.get();
    if (!process) {
        opened.reset(platform::openProcessForQuery(sharedValue(context.instance.instanceBlock->firstProcessId)));
        process = opened.get();
    }
    if (!process)
        return 0;
    const std::uint32_t messageId = sharedValue(context.instance.instanceBlock->messageId);
    for (;;) {
        platform::ThreadMessage received;
        if (platform::takeThreadMessage(received)) {
            if (received.message == messageId)
                return static_cast<std::int32_t>(received.wParam);
            if (received.message == context.instance.listTakenMessage && received.message != 0) {
                releaseInstanceGuard(context);
                continue;
            }
        }
        // Once the process has ended, its code is the answer, whatever it is (259 included).
        std::uint32_t exitCode = 0;
        if (platform::processHasEnded(process, exitCode))
            return static_cast<std::int32_t>(exitCode);
        // In place of a plain 100 ms pause: the answer or the first instance's end cuts it short.
        platform::waitForMessageOrExit(process, 100);
    }
}

void closeInstanceChannel(LaunchContext& context) {
    if (context.instance.singleInstance) {
        if (context.instance.isFirstInstance && context.instance.listenerThread) {
            const std::uint32_t listener = sharedValue(context.instance.instanceBlock->listenerThreadId);
            while (platform::threadExitStatus(context.instance.listenerThread.get()) == platform::stillActive) {
                platform::postThreadMessage(listener, platform::quitMessage, 0);
                platform::sleepMilliseconds(1);
            }
        }
    }
    releaseInstanceGuard(context);
    context.instance.firstInstanceProcess.reset();
    releaseBlock(context);
    context.instance.listenerThread.reset();
    context.vm.mainStartedEvent.reset();
}

} // namespace vesk
