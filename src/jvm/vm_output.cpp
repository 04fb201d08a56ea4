#include "jvm/vm_output.h"

#include "platform/format.h"
#include "platform/standard_streams.h"
#include "shared/launch_context.h"

#include <jni.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace vesk {

namespace {

// The hook receives no pointer of the launcher's, so what it needs is reached from here, the
// only process-wide state of the VM's hosting: the C runtimes' streams, learned once before the
// VM exists and only read afterwards, and the launch whose VM is being created, set only while
// JNI_CreateJavaVM runs.
platform::CRuntimeStreams runtimeStreams;
std::atomic<LaunchContext*> beingCreated = nullptr;

// The FILE the VM names belongs to its own C runtime, not the launcher's: only told apart, never
// written to.
jint JNICALL writeVmOutput(FILE* file, const char* format, va_list arguments) {
    const std::string text = platform::formatCText(format, arguments);
    platform::writeToProcessStream(runtimeStreams.streamOf(file), text);
    if (LaunchContext* context = beingCreated.load()) {
        VmCreationOutput& output = context->vm.creationOutput;
        const platform::LockHolder holder(output.lock);
        keepTail(output.tail, output.cut, text, keptCreationOutput);
    }
    return static_cast<jint>(text.size());
}

} // namespace

void* vmOutputHook() { return reinterpret_cast<void*>(&writeVmOutput); }

void beginCreationCapture(LaunchContext& context) {
    runtimeStreams = platform::CRuntimeStreams::ofLoadedRuntimes();
    beingCreated = &context;
}

LaunchContext* endCreationCapture() { return beingCreated.exchange(nullptr); }

std::string creationOutputBytes(VmCreationOutput& output) {
    const platform::LockHolder holder(output.lock);
    return wholeLinesOf(output.tail, output.cut);
}

void keepTail(std::string& tail, bool& cut, std::string_view bytes, std::size_t limit) {
    if (bytes.size() >= limit) {
        cut = cut || bytes.size() > limit || !tail.empty();
        tail.assign(bytes.substr(bytes.size() - limit));
        return;
    }
    const std::size_t total = tail.size() + bytes.size();
    if (total > limit) {
        tail.erase(0, total - limit);
        cut = true;
    }
    tail.append(bytes);
}

std::string wholeLinesOf(const std::string& tail, bool cut) {
    if (!cut)
        return tail;
    const std::size_t lineEnd = tail.find('\n');
    // A last line longer than everything kept is shown as far as it was kept.
    return lineEnd == std::string::npos || lineEnd + 1 == tail.size() ? tail : tail.substr(lineEnd + 1);
}

} // namespace vesk
