// The host's instance objects.
//
// They live in the user's private folder (see private_folder.h): a name in a place that other
// users share, such as /dev/shm or the abstract socket namespace, could be taken by one of them
// first, who would then read the arguments of every later launch or leave them waiting.
//
// The shared block is a file in that folder named after the block, made with mode 0600 and used
// only if nobody else may read or write it. Windows keeps a named mapping exactly as long as some
// process holds it; here every holder keeps a shared lock on byte 1 of it for as long as it holds
// the block, and the decision "first or later" is taken under an exclusive lock on byte 0:
// whoever finds byte 1 free holds the only reference and starts the block afresh. The locks are
// open-file-description locks, which the system drops when their process ends, so a block left by
// a crashed first instance makes the next launch the first instance. The last holder removes the
// name. The guard is a lock on byte 2.
//
// Thread messages are datagrams to a socket of the receiving thread, "thread-<id>" in the folder.
// Its thread removes the name when it ends; one left by a process that ended without doing so
// is replaced when a thread of the same id (which then cannot be alive) makes its queue.
//
// Another process is watched through a process descriptor. The host cannot read the exit code
// of a process that is not its child, so the first instance keeps its own in the 8 bytes after
// the block (its process id, then the code), where its later instances read it.
#include "platform/instance_objects.h"

#include "platform/posix/kernel_object.h"
#include "platform/posix/owned_handles.h"
#include "platform/posix/private_folder.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

template <typename T> T* objectOf(NativeHandle handle) { return static_cast<T*>(static_cast<KernelObject*>(handle)); }
NativeHandle handleOf(KernelObject* object) { return object; }

// --- the shared block ------------------------------------------------------------------------

struct ExitRecord {
    std::uint32_t processId;
    std::int32_t code;
};
constexpr std::uint32_t exitRecordSize = sizeof(ExitRecord);

constexpr off_t decisionByte = 0, holderByte = 1, guardByte = 2;

bool lockByte(int descriptor, off_t byte, short type, bool wait) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    for (;;) {
        if (fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The file of a block in the folder: its name with every "/" made "_".
std::string blockPathOf(const std::string& folder, const WideString& name) {
    std::string fileName = toUtf8(name);
    for (char& unit : fileName)
        if (unit == '/')
            unit = '_';
    return folder + "/" + fileName;
}

// Only a block that is this user's alone may carry the user's arguments and answers: empty when
// it is, else why not.
std::string notPrivateBlock(int descriptor, const std::string& what) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        return what + " cannot be read (" + std::strerror(errno) + ")";
    if (!S_ISREG(status.st_mode))
        return what + " is not a regular file";
    return notPrivateToUser(status, what);
}

// A thread's message queue in the folder.
std::string queuePath(const std::string& folder, const std::string& threadId) { return folder + "/thread-" + threadId; }

// At the process's exit, threads that still run (the listener, when the application ends through
// System.exit) leave their queues' names behind: a name with the id of a thread of this process
// is that thread's, as no other live thread has its id. The folder is decided before the exit
// handler that calls this is registered, so it is still there when the handler runs.
void removeQueuesOfThisProcess() {
    const std::string& folder = privateInstanceFolder();
    const OwnedDirectory threads(folder.empty() ? nullptr : opendir("/proc/self/task"));
    if (!threads)
        return;
    while (const dirent* thread = readdir(threads.get()))
        if (thread->d_name[0] != '.')
            unlink(queuePath(folder, thread->d_name).c_str());
}

class SharedBlock;
// The block this process holds, for the exit handler.
std::atomic<SharedBlock*> heldBlock{nullptr};

class SharedBlock : public KernelObject {
  public:
    SharedBlock(std::string path, OwnedDescriptor descriptor, bool created)
        : path_(std::move(path)), descriptor_(std::move(descriptor)), created_(created) {
        heldBlock = this;
        // An application usually ends through System.exit, inside the VM, where no teardown runs:
        // the names are given up at the process's exit then.
        static const bool registered = std::atexit([] {
                                           if (SharedBlock* block = heldBlock.exchange(nullptr))
                                               block->removeNameIfLast();
                                           removeQueuesOfThisProcess();
                                       }) == 0;
        (void)registered;
    }
    ~SharedBlock() override {
        SharedBlock* self = this;
        heldBlock.compare_exchange_strong(self, nullptr);
        removeNameIfLast();
        // Closing the descriptor, as its owner does next, drops every lock of this description.
    }
    int descriptor() const { return descriptor_.get(); }
    bool created() const { return created_; }

  private:
    // The last holder removes the name; a newcomer that opened it just before sees it unlinked
    // once it has the decision lock, and opens the name again.
    void removeNameIfLast() {
        lockByte(descriptor(), decisionByte, F_WRLCK, true);
        if (lockByte(descriptor(), holderByte, F_WRLCK, false))
            unlink(path_.c_str());
        lockByte(descriptor(), decisionByte, F_UNLCK, false);
    }

    std::string path_;
    OwnedDescriptor descriptor_;
    bool created_;
};

// The exit record of the block this process created, while its view is mapped.
ExitRecord* ownExitRecord = nullptr;
// The exit record of any mapped block, read for the process that created it.
std::atomic<const ExitRecord*> mappedExitRecord{nullptr};

// A lock on byte 2 of a shared block, which the block's owner keeps open.
struct Guard : KernelObject {
    explicit Guard(int lockedDescriptor) : descriptor(lockedDescriptor) {}
    int descriptor;
};

// --- thread messages ---------------------------------------------------------------------------

// False when the user has no private folder.
bool queueAddress(std::uint32_t threadId, sockaddr_un& address, socklen_t& length) {
    const std::string& folder = privateInstanceFolder();
    if (folder.empty())
        return false;
    const std::string path = queuePath(folder, std::to_string(threadId)); // fits: the folder leaves room
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

struct MessageQueue {
    OwnedDescriptor descriptor;
    std::string boundPath; // removed with the queue, once it is closed
    ~MessageQueue() {
        descriptor.reset();
        if (!boundPath.empty())
            unlink(boundPath.c_str());
    }
};
thread_local MessageQueue ownQueue;

int queueDescriptor() {
    createMessageQueue();
    return ownQueue.descriptor.get();
}

struct Datagram {
    std::uint32_t message;
    std::uint32_t wParam;
};

// The sender's user, which the system attaches to every datagram of a queue that asks for it.
bool fromThisUser(msghdr& header) {
    for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_CREDENTIALS) {
            ucred sender{};
            std::memcpy(&sender, CMSG_DATA(part), sizeof(sender));
            return sender.uid == getuid();
        }
    }
    return false;
}

bool receive(ThreadMessage& received, bool wait) {
    const int descriptor = queueDescriptor();
    if (descriptor < 0)
        return false;
    for (;;) {
        Datagram datagram{};
        iovec data{&datagram, sizeof(datagram)};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr header{};
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof(control);
        const ssize_t length = recvmsg(descriptor, &header, wait ? 0 : MSG_DONTWAIT);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return false;
        // Only the user's own processes talk to a launcher, as on Windows only its own desktop's
        // may. The folder already keeps others out; a datagram from anyone else is dropped.
        if (length == static_cast<ssize_t>(sizeof(datagram)) && fromThisUser(header)) {
            received = {datagram.message, datagram.wParam};
            return true;
        }
    }
}

// --- threads -----------------------------------------------------------------------------------

struct ThreadState {
    ThreadMain entry;
    void* argument;
    std::atomic<std::uint32_t> status{stillActive};
    std::uint32_t* idTarget = nullptr;
    sem_t started;
};

void* threadMain(void* parameter) {
    const std::shared_ptr<ThreadState> state = std::move(*static_cast<std::shared_ptr<ThreadState>*>(parameter));
    delete static_cast<std::shared_ptr<ThreadState>*>(parameter);
    if (state->idTarget) {
        // The id is published only once the thread can receive what is posted to it.
        createMessageQueue();
        *state->idTarget = currentThreadId();
        sem_post(&state->started);
    }
    state->status = state->entry(state->argument);
    return nullptr;
}

class Thread : public KernelObject {
  public:
    Thread(pthread_t thread, std::shared_ptr<ThreadState> state) : thread_(thread), state_(std::move(state)) {}
    ~Thread() override { pthread_detach(thread_); }
    std::uint32_t status() const { return state_->status; }

  private:
    pthread_t thread_;
    std::shared_ptr<ThreadState> state_;
};

bool createThread(const std::shared_ptr<ThreadState>& state, bool detached, pthread_t& thread) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (detached)
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* parameter = new std::shared_ptr<ThreadState>(state);
    const bool created = pthread_create(&thread, &attributes, threadMain, parameter) == 0;
    pthread_attr_destroy(&attributes);
    if (!created)
        delete parameter;
    return created;
}

// --- processes ---------------------------------------------------------------------------------

class WatchedProcess : public KernelObject {
  public:
    WatchedProcess(std::uint32_t id, OwnedDescriptor descriptor) : id_(id), descriptor_(std::move(descriptor)) {}
    std::uint32_t id() const { return id_; }
    int descriptor() const { return descriptor_.get(); }
    bool ended() const {
        pollfd watched{descriptor(), POLLIN, 0};
        return poll(&watched, 1, 0) > 0;
    }

  private:
    std::uint32_t id_;
    OwnedDescriptor descriptor_;
};

} // namespace

NativeHandle createSharedBlock(const WideString& name, std::uint32_t size, bool& existed, WideString& refusal) {
    const InstanceFolder& folder = instanceFolder();
    if (folder.path.empty()) {
        refusal = fromUtf8(folder.refusal);
        return nullptr;
    }
    const std::string path = blockPathOf(folder.path, name);
    const std::string what = "the shared block " + path;
    for (;;) {
        OwnedDescriptor owned(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!owned) {
            refusal = fromUtf8(errno == ELOOP ? what + " is a symbolic link"
                                              : what + " cannot be opened (" + std::strerror(errno) + ")");
            return nullptr;
        }
        const int descriptor = owned.get();
        // Checked before its locks are waited for: a block that is not private is never used.
        if (const std::string reason = notPrivateBlock(descriptor, what); !reason.empty()) {
            refusal = fromUtf8(reason);
            return nullptr;
        }
        struct stat status {};
        if (!lockByte(descriptor, decisionByte, F_WRLCK, true) || fstat(descriptor, &status) != 0) {
            refusal = fromUtf8(what + " cannot be locked (" + std::strerror(errno) + ")");
            return nullptr;
        }
        if (status.st_nlink == 0) // removed by its last holder meanwhile
            continue;
        bool ready;
        if (lockByte(descriptor, holderByte, F_WRLCK, false)) {
            // Nobody holds it: new, or left by a process that ended. Started afresh, zero-filled.
            existed = false;
            ready = ftruncate(descriptor, 0) == 0 && ftruncate(descriptor, size + exitRecordSize) == 0 &&
                    lockByte(descriptor, holderByte, F_RDLCK, false);
        } else {
            existed = true;
            ready = lockByte(descriptor, holderByte, F_RDLCK, true);
        }
        const int error = errno;
        lockByte(descriptor, decisionByte, F_UNLCK, false);
        if (!ready) {
            refusal = fromUtf8(what + " cannot be prepared (" + std::strerror(error) + ")");
            return nullptr;
        }
        return handleOf(new SharedBlock(path, std::move(owned), !existed));
    }
}

void* mapSharedBlock(NativeHandle block, std::uint32_t size) {
    const auto* shared = objectOf<SharedBlock>(block);
    void* view = mmap(nullptr, size + exitRecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, shared->descriptor(), 0);
    if (view == MAP_FAILED)
        return nullptr;
    auto* record = reinterpret_cast<ExitRecord*>(static_cast<char*>(view) + size);
    mappedExitRecord = record;
    if (shared->created())
        ownExitRecord = record;
    return view;
}

void unmapSharedBlock(void* view, std::uint32_t size) {
    const auto* record = reinterpret_cast<ExitRecord*>(static_cast<char*>(view) + size);
    if (ownExitRecord == record)
        ownExitRecord = nullptr;
    if (mappedExitRecord == record)
        mappedExitRecord = nullptr;
    munmap(view, size + exitRecordSize);
}

NativeHandle createNamedGuard(const WideString&, NativeHandle block) {
    // The guard is byte 2 of the block: the object only remembers where.
    if (!block)
        return nullptr;
    return handleOf(new Guard(objectOf<SharedBlock>(block)->descriptor()));
}

bool acquireGuardUnlessEnded(NativeHandle guard, NativeHandle process) {
    const int descriptor = objectOf<Guard>(guard)->descriptor;
    const auto* watched = process ? objectOf<WatchedProcess>(process) : nullptr;
    for (;;) {
        if (lockByte(descriptor, guardByte, F_WRLCK, false))
            return true;
        if (!watched)
            return lockByte(descriptor, guardByte, F_WRLCK, true);
        pollfd ended{watched->descriptor(), POLLIN, 0};
        if (poll(&ended, 1, 2) > 0)
            return false;
    }
}

void releaseGuard(NativeHandle guard) { lockByte(objectOf<Guard>(guard)->descriptor, guardByte, F_UNLCK, false); }

NativeHandle startThread(ThreadMain entry, void* argument, std::uint32_t* threadId) {
    auto state = std::make_shared<ThreadState>();
    state->entry = entry;
    state->argument = argument;
    state->idTarget = threadId;
    sem_init(&state->started, 0, 0);
    pthread_t thread{};
    if (!createThread(state, false, thread)) {
        sem_destroy(&state->started);
        return nullptr;
    }
    // Windows stores the id before the creation call returns; so does the host.
    while (sem_wait(&state->started) != 0 && errno == EINTR) {
    }
    sem_destroy(&state->started);
    return handleOf(new Thread(thread, std::move(state)));
}

bool startDetachedThread(ThreadMain entry, void* argument) {
    auto state = std::make_shared<ThreadState>();
    state->entry = entry;
    state->argument = argument;
    pthread_t thread{};
    return createThread(state, true, thread);
}

std::uint32_t threadExitStatus(NativeHandle thread) { return objectOf<Thread>(thread)->status(); }

std::uint32_t currentThreadId() { return static_cast<std::uint32_t>(gettid()); }
std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(getpid()); }
void sleepMilliseconds(std::uint32_t milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); }

std::uint32_t registerMessage(const WideString& name) {
    // The same id for the same name in every process, in the range Windows gives registered
    // messages; names compare without regard to ASCII case, as there.
    std::uint32_t hash = 2166136261u;
    for (char16_t unit : name) {
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        hash = (hash ^ unit) * 16777619u;
    }
    return 0xC000 + hash % 0x4000;
}

void createMessageQueue() {
    if (ownQueue.descriptor)
        return;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!queueAddress(currentThreadId(), address, length))
        return;
    OwnedDescriptor descriptor(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!descriptor)
        return;
    const int passCredentials = 1;
    unlink(address.sun_path); // left by an ended thread of the same id: no live one has it
    if (setsockopt(descriptor.get(), SOL_SOCKET, SO_PASSCRED, &passCredentials, sizeof(passCredentials)) != 0 ||
        bind(descriptor.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return;
    ownQueue.descriptor = std::move(descriptor);
    ownQueue.boundPath = address.sun_path;
}

bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uint32_t wParam) {
    thread_local MessageQueue sender;
    if (!sender.descriptor)
        sender.descriptor.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sender.descriptor)
        return false;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!queueAddress(threadId, address, length))
        return false;
    const Datagram datagram{message, wParam};
    for (;;) {
        const ssize_t sent = sendto(sender.descriptor.get(), &datagram, sizeof(datagram), MSG_DONTWAIT | MSG_NOSIGNAL,
                                    reinterpret_cast<const sockaddr*>(&address), length);
        if (sent == static_cast<ssize_t>(sizeof(datagram)))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool waitForThreadMessage(ThreadMessage& received) {
    return receive(received, true) && received.message != quitMessage;
}

bool takeThreadMessage(ThreadMessage& received) { return receive(received, false); }

NativeHandle openProcessForQuery(std::uint32_t processId) {
    if (processId == 0)
        return nullptr;
    OwnedDescriptor descriptor(static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0u)));
    if (!descriptor)
        return nullptr;
    return handleOf(new WatchedProcess(processId, std::move(descriptor)));
}

bool processHasEnded(NativeHandle process, std::uint32_t& exitCode) {
    const auto* watched = objectOf<WatchedProcess>(process);
    if (!watched->ended())
        return false;
    const ExitRecord* record = mappedExitRecord;
    if (record && __atomic_load_n(&record->processId, __ATOMIC_ACQUIRE) == watched->id())
        exitCode = static_cast<std::uint32_t>(record->code);
    else
        exitCode = 0; // ended without leaving its code (killed, or it crashed)
    return true;
}

void waitForMessageOrExit(NativeHandle process, std::uint32_t milliseconds) {
    pollfd watched[2] = {{queueDescriptor(), POLLIN, 0}, {objectOf<WatchedProcess>(process)->descriptor(), POLLIN, 0}};
    poll(watched, 2, static_cast<int>(milliseconds));
}

void recordExitCode(std::int32_t code) {
    if (ExitRecord* record = ownExitRecord) {
        record->code = code;
        __atomic_store_n(&record->processId, static_cast<std::uint32_t>(getpid()), __ATOMIC_RELEASE);
    }
}

} // namespace vesk::platform
