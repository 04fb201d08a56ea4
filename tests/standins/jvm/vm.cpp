#include "vm.h"

#include "class_path.h"
#include "java_text.h"
#include "sharing.h"
#include "vm_options.h"

#include <algorithm>
#include <string_view>

namespace standin {

// JNI_VERSION_1_1 is absent here; only getEnv accepts it.
bool isSupportedVersion(jint version) {
    switch (version) {
    case JNI_VERSION_1_2:
    case JNI_VERSION_1_4:
    case JNI_VERSION_1_6:
    case JNI_VERSION_1_8:
    case JNI_VERSION_9:
    case JNI_VERSION_10:
        return true;
    default:
        return false;
    }
}

jint Vm::create(const JavaVMInitArgs* arguments, JavaVM** vm, void** env, LogRecord& record) {
    // The outputs are cleared first, so every failing return leaves them null.
    if (vm)
        *vm = nullptr;
    if (env)
        *env = nullptr;
    // Each return to the caller goes through finish, so the record is committed once, carrying the
    // result.
    const auto finish = [&](jint result) {
        record.add(L"result", std::to_wstring(result));
        record.commit();
        return result;
    };
    // A null argument block or an unknown version is refused before the lock is taken, so the
    // state is untouched.
    if (!arguments || !isSupportedVersion(arguments->version))
        return finish(JNI_EVERSION);

    const Guard lock(mutex_);
    if (state_ != State::none)
        return finish(JNI_EEXIST);

    Scenario scenario;
    std::wstring error;
    // The record is committed before fatal ends the process, so the test still sees the failed
    // creation.
    if (!readScenario(*arguments, scenario, error)) {
        finish(JNI_ERR);
        fatal(error);
    }
    std::vector<std::string> options;
    ExitHook exitHook = nullptr;
    AbortHook abortHook = nullptr;
    OutputHook outputHook = nullptr;
    for (jint i = 0; i < arguments->nOptions; ++i) {
        const JavaVMOption& option = arguments->options[i];
        // A null optionString is kept as an empty string, so indexes into options stay aligned
        // with arguments->options.
        options.emplace_back(option.optionString ? option.optionString : "");
        // When a hook is given more than once, the last one wins.
        if (options.back() == "exit")
            exitHook = reinterpret_cast<ExitHook>(option.extraInfo);
        else if (options.back() == "abort")
            abortHook = reinterpret_cast<AbortHook>(option.extraInfo);
        else if (options.back() == "vfprintf")
            outputHook = reinterpret_cast<OutputHook>(option.extraInfo);
    }
    record.add(L"exit_hook", exitHook ? L"yes" : L"no");
    record.add(L"abort_hook", abortHook ? L"yes" : L"no");
    record.add(L"output_hook", outputHook ? L"yes" : L"no");
    // Blocks creation until the scenario's file appears, so a test can hold the launcher at this
    // point.
    if (!scenario.createWhenFile.empty())
        waitForFile(wide(scenario.createWhenFile));
    const CreationVerdict verdict = judgeOptions(options, runtimeRelease());
    if (verdict.outcome != CreationVerdict::Outcome::created)
        record.add(L"rejected", fromAnsi(verdict.option.c_str()));
    // HotSpot reads its options in order, each "vfprintf" setting the hook: what it says about an
    // option goes through the hook set before it, or to the process's own streams.
    OutputHook reportHook = nullptr;
    // Only hooks before the rejected option count. With vfprintf(A), -Xfoo, vfprintf(B) and -Xfoo
    // rejected at position 1, the report goes through A; with no hook before it, reportHook stays
    // null.
    for (std::size_t i = 0; i < verdict.position && i < options.size(); ++i)
        if (options[i] == "vfprintf")
            reportHook = reinterpret_cast<OutputHook>(arguments->options[i].extraInfo);
    if (verdict.outcome == CreationVerdict::Outcome::refused) {
        printAsVm(reportHook, VmStream::error, verdict.errorText);
        printAsVm(reportHook, VmStream::output, verdict.outputText);
        return finish(verdict.result);
    }
    // The record is committed here with result=exit rather than through finish, because
    // ExitProcess below never returns.
    if (verdict.outcome == CreationVerdict::Outcome::endsProcess) {
        record.add(L"result", L"exit");
        record.commit();
        // As HotSpot does when its initialization fails for good: the report, the abort hook, and
        // the end of the process with 1.
        printAsVm(reportHook, VmStream::error, verdict.errorText);
        printAsVm(reportHook, VmStream::output, verdict.outputText);
        LogLine(L"java", L"abort")
            .add(L"code", verdict.exitCode)
            .add(L"hook", abortHook ? L"called" : L"none")
            .commit();
        // The abort hook runs before ExitProcess; if the hook ends the process itself, ExitProcess
        // is never reached.
        if (abortHook)
            abortHook();
        ExitProcess(static_cast<UINT>(verdict.exitCode));
    }
    // A scenario can script a failing creation even after the options pass.
    if (scenario.creationResult != JNI_OK)
        return finish(scenario.creationResult);
    Sleep(scenario.createDelayMilliseconds);

    // Sharing starts only for a VM that is actually created, so a refused VM never writes an
    // archive.
    startSharing(options);
    world().start(scenario, ClassPath(options), exitHook, outputHook);
    Entry& creator = addThread(L"main", false);
    // The state becomes created only after the world and the main entry exist, with mutex_ held
    // throughout, so no JNIEnv call sees a half-made VM.
    state_ = State::created;
    if (vm)
        *vm = &javaVM_;
    if (env)
        *env = &creator.env;
    return finish(JNI_OK);
}

// Records the calling thread's id and handle, so it must run on the thread being added.
Vm::Entry& Vm::addThread(std::wstring name, bool daemon) {
    auto entry = std::make_unique<Entry>();
    entry->env.functions = &nativeInterface();
    entry->java.id = GetCurrentThreadId();
    entry->java.name = std::move(name);
    entry->daemon = daemon;
    HANDLE thread = nullptr;
    // GetCurrentThread gives a pseudo-handle that is meaningful only on its own thread;
    // duplicating it yields a real SYNCHRONIZE handle that destroy can wait on from another
    // thread.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0))
        fatal(L"cannot keep a handle of thread " + std::to_wstring(entry->java.id));
    entry->thread.reset(thread);
    // Manual reset and initially unset: once set it stays set, so a later wait still sees the
    // detach.
    entry->detached.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!entry->detached)
        fatal(L"cannot make the detach event of thread " + std::to_wstring(entry->java.id));
    entries_.push_back(std::move(entry));
    // Entries are held through unique_ptr, so this reference and the JNIEnv address stay valid as
    // entries_ grows.
    return *entries_.back();
}

// Detached entries are skipped, so a thread that detaches and attaches again gets a fresh entry.
Vm::Entry* Vm::attachedEntry() {
    const DWORD self = GetCurrentThreadId();
    for (const auto& entry : entries_)
        if (entry->attached && entry->java.id == self)
            return entry.get();
    return nullptr;
}

JavaThread& Vm::thread(JNIEnv* env, const wchar_t* function) {
    const Guard lock(mutex_);
    if (state_ != State::created)
        fatal(std::wstring(function) + (state_ == State::none ? L": no VM exists" : L": called after DestroyJavaVM"));
    // Matches by JNIEnv address across all entries, detached ones included, so a stale JNIEnv is
    // told apart from a foreign one.
    for (const auto& entry : entries_) {
        if (&entry->env != env)
            continue;
        if (!entry->attached)
            fatal(std::wstring(function) + L": the JNIEnv of thread " + std::to_wstring(entry->java.id) +
                  L" used after that thread detached");
        if (entry->java.id != GetCurrentThreadId())
            fatal(std::wstring(function) + L": the JNIEnv of thread " + std::to_wstring(entry->java.id) +
                  L" used on thread " + std::to_wstring(GetCurrentThreadId()));
        return entry->java;
    }
    fatal(std::wstring(function) + L": not a JNIEnv of this VM");
}

jint Vm::attach(void** env, const JavaVMAttachArgs* arguments, bool daemon, std::wstring& name) {
    const Guard lock(mutex_);
    if (state_ != State::created)
        return JNI_ERR;
    if (arguments && !isSupportedVersion(arguments->version))
        return JNI_EVERSION;
    // An already attached thread keeps its entry and name; the new name and daemon flag are then
    // ignored.
    Entry* entry = attachedEntry();
    if (!entry) {
        // An unnamed thread gets Thread-<n>, where n is the entry count minus one: the first
        // attach after creation, with only main recorded, is Thread-0. A given name is read as
        // modified UTF-8.
        name = arguments && arguments->name ? wide(fromModifiedUtf8(arguments->name))
                                            : L"Thread-" + std::to_wstring(entries_.size() - 1);
        entry = &addThread(name, daemon);
    }
    // Hands back the name in effect, also for a thread that was already attached.
    name = entry->java.name;
    if (env)
        *env = &entry->env;
    return JNI_OK;
}

jint Vm::detach() {
    const Guard lock(mutex_);
    if (state_ != State::created)
        return JNI_ERR;
    if (Entry* entry = attachedEntry()) {
        entry->attached = false;
        // Resets java.pending so nothing from the attached period carries over.
        entry->java.pending.reset();
        // Wakes destroy if it is waiting for this thread.
        SetEvent(entry->detached.get());
    }
    return JNI_OK; // detaching a thread that is not attached does nothing
}

jint Vm::getEnv(void** env, jint version) {
    const Guard lock(mutex_);
    if (env)
        *env = nullptr;
    if (state_ != State::created)
        return JNI_EDETACHED;
    // getEnv alone also accepts JNI_VERSION_1_1.
    if (!isSupportedVersion(version) && version != JNI_VERSION_1_1)
        return JNI_EVERSION;
    Entry* entry = attachedEntry();
    if (!entry)
        return JNI_EDETACHED;
    if (env)
        *env = &entry->env;
    return JNI_OK;
}

jint Vm::destroy() {
    {
        const Guard lock(mutex_);
        if (state_ != State::created)
            return JNI_ERR;
    }
    world().waitForNonDaemonThreads();
    waitForAttachedThreads();
    // Runs while the state is still created; it writes at most once per process.
    writeArchiveAtEnd();
    const Guard lock(mutex_);
    state_ = State::destroyed;
    return JNI_OK;
}

void Vm::waitForAttachedThreads() {
    const DWORD self = GetCurrentThreadId();
    // Waits for one thread at a time and searches again after each, since threads may attach or
    // detach in the meantime; returns once no one is left but the caller.
    for (;;) {
        HANDLE events[2];
        DWORD id = 0;
        {
            const Guard lock(mutex_);
            const auto waited = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
                // The calling thread is excluded, so destroy never waits for itself even when it
                // is attached.
                return entry->attached && !entry->daemon && entry->java.id != self;
            });
            if (waited == entries_.end())
                return;
            events[0] = (*waited)->detached.get();
            events[1] = (*waited)->thread.get();
            id = (*waited)->java.id;
        }
        // The lower index wins when both are signalled: a thread that detached and then ended left
        // properly; only one that ended first is lost.
        const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        // Only the thread handle is signalled, so the thread ended while still attached.
        if (woken == WAIT_OBJECT_0 + 1)
            hang(L"DestroyJavaVM: thread " + std::to_wstring(id) +
                 L" ended without DetachCurrentThread; the VM waits for it for ever");
        // Any other result, such as WAIT_FAILED, ends the process.
        if (woken != WAIT_OBJECT_0)
            fatal(L"DestroyJavaVM: cannot wait for thread " + std::to_wstring(id));
    }
}

bool Vm::created() {
    const Guard lock(mutex_);
    return state_ == State::created;
}

Vm& vm() {
    static Vm instance;
    return instance;
}

} // namespace standin
