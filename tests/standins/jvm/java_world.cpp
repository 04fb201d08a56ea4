/*
 * Runs the scripted Java world. start seeds a class table with the few library classes the
 * launcher uses. More classes are found lazily on the class path and get the entry points the
 * scenario grants them. invoke then runs each method by its Behaviour tag. An entry point logs its
 * call and arguments, prints the scenario's text through the current System.out and System.err,
 * and then returns, throws (leaving a Throwable pending on the thread) or exits. One mutex guards
 * the class table, the system streams and the list of non-daemon threads. exit writes the archive,
 * calls the exit hook if there is one, and ends the process.
 */
#include "java_world.h"

#include "sharing.h"
#include "standin_log.h"

namespace standin {

namespace {

// The class of a scripted stack trace: its first line up to the message, in internal form.
std::string classOfTrace(const JavaText& trace) {
    // Example: "java.io.IOException: boom" gives java/io/IOException. An empty first line falls
    // back to java/lang/Throwable, and with no separator the whole trace is taken.
    const std::size_t end = trace.find_first_of(u":\r\n");
    JavaText name = trace.substr(0, end);
    for (char16_t& c : name)
        if (c == u'.')
            c = u'/';
    return modifiedUtf8(name.empty() ? u"java/lang/Throwable" : name);
}

std::wstring systemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FormatMessageW allocates the buffer itself; when it finds no message, the text is "error"
    // followed by the number. Trailing CR, LF, full stops and spaces are trimmed so the text fits
    // inside the parentheses of a Java message.
    std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(error);
    LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.' || text.back() == L' '))
        text.pop_back();
    return text;
}

jint callHook(OutputHook hook, FILE* file, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Packs the variable arguments into a va_list, because the hook's type takes one.
    const jint written = hook(file, format, arguments);
    va_end(arguments);
    return written;
}

// Java text in the ANSI code page, as the VM writes its own lines.
std::string ansi(const JavaText& text) {
    const std::wstring unicode = wide(text);
    const int size =
        WideCharToMultiByte(CP_ACP, 0, unicode.data(), static_cast<int>(unicode.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, unicode.data(), static_cast<int>(unicode.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

DWORD WINAPI lingeringThread(void* parameter) {
    // The delay travels in the thread parameter itself, so the new thread shares no memory with
    // the thread that started it.
    Sleep(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(parameter)));
    LogLine(L"java", L"thread ended").add(L"name", L"linger").commit();
    return 0;
}

// The daemon thread of "exitWhenFile".
DWORD WINAPI exitWatcherThread(void*) {
    // Blocks until the scenario's file appears, then ends the process through world().exit with
    // the scripted code; nothing ever joins this thread.
    const Scenario& scenario = world().scenario();
    waitForFile(wide(scenario.exitWhenFile));
    world().exit(scenario.exitCode);
}

jvalue none() { return jvalue{}; }

jvalue reference(std::shared_ptr<Object> object) {
    jvalue value{};
    // Registers the object in the reference table and returns its handle in the jvalue's l member.
    value.l = references().add(std::move(object));
    return value;
}

// The files a call waits for: the scripted "secondaryHold", and the path after "hold=" in the
// second element, which holds one call while others go on.
std::vector<JavaText> holdsFor(const Scenario& scenario, const std::shared_ptr<Object>& given) {
    std::vector<JavaText> holds;
    if (!scenario.secondaryHold.empty())
        holds.push_back(scenario.secondaryHold);
    const auto array = std::dynamic_pointer_cast<ObjectArray>(given);
    const auto second =
        array && array->elements.size() > 1 ? std::dynamic_pointer_cast<JavaString>(array->elements[1]) : nullptr;
    const JavaText prefix = u"hold=";
    // Example: a second element "hold=C:\t\go" adds C:\t\go. A lone first element, a second
    // element that is not a string, or any other prefix adds nothing.
    if (second && second->text.substr(0, prefix.size()) == prefix)
        holds.push_back(second->text.substr(prefix.size()));
    return holds;
}

} // namespace

// It sleeps until a name in the file's folder changes rather than polling, and looks again after
// each change.
void waitForFile(const std::wstring& path) {
    // The folder is everything before the last slash or backslash. The file is checked before the
    // first wait, so a file that already exists returns at once, and the notification is rearmed
    // after each wake.
    const std::wstring folder = path.substr(0, path.find_last_of(L"\\/"));
    HANDLE changes = FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (changes == INVALID_HANDLE_VALUE)
        fatal(L"cannot watch the folder " + folder);
    while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        WaitForSingleObject(changes, INFINITE);
        FindNextChangeNotification(changes);
    }
    FindCloseChangeNotification(changes);
}

void printAsVm(OutputHook hook, VmStream stream, const std::string& bytes) {
    // Empty text writes nothing. With a hook, the bytes go through it as the single argument of a
    // %s format, never as the format itself. Without a hook, they are written raw to the process's
    // standard handle.
    if (bytes.empty())
        return;
    if (hook) {
        callHook(hook, stream == VmStream::output ? stdout : stderr, "%s", bytes.c_str());
        return;
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(stream == VmStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), bytes.data(),
              static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void JavaWorld::start(const Scenario& scenario, ClassPath classPath, ExitHook exitHook, OutputHook outputHook) {
    // Resets the whole world under the lock: the classes of any earlier scenario are dropped
    // before the built-in classes and their methods are defined again.
    const Guard lock(mutex_);
    scenario_ = scenario;
    classPath_ = std::move(classPath);
    exitHook_ = exitHook;
    outputHook_ = outputHook;
    classes_.clear();

    addMethod(defineClass("java/lang/String"), "<init>", "([C)V", false, Behaviour::newString);
    ClassInfo& system = defineClass("java/lang/System");
    addMethod(system, "setOut", "(Ljava/io/PrintStream;)V", true, Behaviour::setOut);
    addMethod(system, "setErr", "(Ljava/io/PrintStream;)V", true, Behaviour::setErr);
    addMethod(system, "exit", "(I)V", true, Behaviour::exit);
    addMethod(defineClass("java/io/FileOutputStream"), "<init>", "(Ljava/lang/String;)V", false,
              Behaviour::openFileStream);
    addMethod(defineClass("java/io/PrintStream"), "<init>", "(Ljava/io/OutputStream;)V", false,
              Behaviour::newPrintStream);
    ClassInfo& bytes = defineClass("java/io/ByteArrayOutputStream");
    addMethod(bytes, "<init>", "()V", false, Behaviour::newByteStream);
    addMethod(bytes, "toString", "()Ljava/lang/String;", false, Behaviour::byteStreamToString);
    // Gets no methods here; defineClass gives it printStackTrace, as it does every throwable
    // class.
    defineClass("java/lang/Throwable");

    nativeError_ = std::make_shared<FileStream>(GetStdHandle(STD_ERROR_HANDLE), false);
    systemOut_ = std::make_shared<PrintStream>(std::make_shared<FileStream>(GetStdHandle(STD_OUTPUT_HANDLE), false));
    systemErr_ = std::make_shared<PrintStream>(nativeError_);
}

ClassInfo& JavaWorld::defineClass(const std::string& name) {
    // try_emplace leaves an existing entry untouched, so defining a class twice keeps its methods,
    // source and class object. A new name takes its throwable flag from the name itself:
    // java/lang/Throwable, or any name ending in Exception or Error.
    auto [entry, added] = classes_.try_emplace(name);
    ClassInfo& info = entry->second;
    if (added) {
        info.name = name;
        info.throwable = name == "java/lang/Throwable" || name.ends_with("Exception") || name.ends_with("Error");
        info.object = std::make_shared<JavaClass>(info);
        if (info.throwable)
            addMethod(info, "printStackTrace", "(Ljava/io/PrintStream;)V", false, Behaviour::printStackTrace);
    }
    return info;
}

void JavaWorld::addMethod(ClassInfo& owner, const char* name, const char* signature, bool isStatic,
                          Behaviour behaviour) {
    // methodOf treats a jmethodID as the address of one of these entries, so adding to a vector
    // after its IDs are handed out would move the earlier entries. std::map keeps each ClassInfo
    // at a fixed address across inserts.
    owner.methods.push_back(Method{&owner, name, signature, isStatic, behaviour});
}

const ClassInfo* JavaWorld::findClass(const std::string& name) {
    const Guard lock(mutex_);
    // A known class answers straight from the table. An unknown one is looked up on the class path
    // and, when found, defined with its source and its scripted entry points. When it is not
    // found, the result is null and nothing is defined.
    if (const auto known = classes_.find(name); known != classes_.end())
        return &known->second;
    const std::optional<std::wstring> source = classPath_.locate(name);
    if (!source)
        return nullptr;
    ClassInfo& info = defineClass(name);
    info.source = *source;
    const EntryPoints entryPoints = scenario_.entryPointsOf(name);
    if (entryPoints.main)
        addMethod(info, "main", "([Ljava/lang/String;)V", true, Behaviour::main);
    if (entryPoints.secondaryMainVoid)
        addMethod(info, "secondaryMain", "([Ljava/lang/String;)V", true, Behaviour::secondaryMain);
    if (entryPoints.secondaryMainInt)
        addMethod(info, "secondaryMain", "([Ljava/lang/String;)I", true, Behaviour::secondaryMain);
    return &info;
}

const ClassInfo& JavaWorld::classOf(const Object& object) {
    const Guard lock(mutex_);
    // Defines the class on demand, so an object whose class name was never seen before still gets
    // a ClassInfo.
    return defineClass(object.className);
}

const Method* JavaWorld::findMethod(const ClassInfo& owner, const std::string& name, const std::string& signature,
                                    bool isStatic) {
    const Guard lock(mutex_);
    // Name, signature and static-ness must all match, so an instance lookup never finds a static
    // method.
    for (const Method& method : owner.methods)
        if (method.name == name && method.signature == signature && method.isStatic == isStatic)
            return &method;
    return nullptr;
}

const Method& JavaWorld::methodOf(jmethodID id, const wchar_t* function) {
    const Guard lock(mutex_);
    // The ID is checked by searching every method of every class for that address, so a foreign or
    // stale ID ends the process instead of being dereferenced.
    const auto* wanted = reinterpret_cast<const Method*>(id);
    for (const auto& [name, info] : classes_)
        for (const Method& method : info.methods)
            if (&method == wanted)
                return method;
    fatal(std::wstring(function) + L": not a method ID of this VM");
}

jvalue JavaWorld::invoke(JavaThread& thread, const Method& method, const std::shared_ptr<Object>& receiver,
                         const std::vector<jvalue>& arguments, const wchar_t* function) {
    // Looks up the first argument's reference only when called, so behaviours that take no object
    // never touch arguments.
    const auto argument = [&] { return references().find(arguments.at(0).l, function); };
    const auto nullPointer = [&] {
        // Raises NullPointerException on the calling thread and returns an empty value, as a Java
        // call given null would.
        raise(thread, "java/lang/NullPointerException", u"java.lang.NullPointerException\n");
        return none();
    };
    switch (method.behaviour) {
    case Behaviour::newString: {
        const auto chars = objectAs<CharArray>(arguments.at(0).l, Kind::charArray, function);
        return chars ? reference(std::make_shared<JavaString>(chars->chars)) : nullPointer();
    }
    case Behaviour::openFileStream: {
        const auto path = objectAs<JavaString>(arguments.at(0).l, Kind::string, function);
        if (!path)
            return nullPointer();
        const std::wstring name = wide(path->text);
        // CREATE_ALWAYS creates the file or truncates it, as FileOutputStream(String) does. On
        // failure, the Java message carries the path and the system's error text, for example
        // java.io.FileNotFoundException: C:\x\out.txt (Access is denied).
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            raise(thread, "java/io/FileNotFoundException",
                  u"java.io.FileNotFoundException: " + path->text + u" (" + javaText(systemErrorText(error)) +
                      u")\n\tat java.base/java.io.FileOutputStream.open0(Native Method)\n");
            return none();
        }
        return reference(std::make_shared<FileStream>(file, true));
    }
    case Behaviour::newPrintStream: {
        const auto out = objectAs<OutputStream>(arguments.at(0).l, Kind::outputStream, function);
        return out ? reference(std::make_shared<PrintStream>(out)) : nullPointer();
    }
    case Behaviour::newByteStream:
        return reference(std::make_shared<ByteStream>());
    case Behaviour::byteStreamToString: {
        // Calling toString on anything but a ByteStream ends the process; the collected bytes are
        // decoded as UTF-8.
        const auto bytes = std::dynamic_pointer_cast<ByteStream>(receiver);
        if (!bytes)
            fatal(std::wstring(function) + L": toString of a ByteArrayOutputStream called on another object");
        return reference(std::make_shared<JavaString>(fromUtf8(bytes->bytes)));
    }
    case Behaviour::printStackTrace: {
        const auto thrown = std::dynamic_pointer_cast<Throwable>(receiver);
        if (!thrown)
            fatal(std::wstring(function) + L": printStackTrace called on an object that is not a throwable");
        const auto object = argument();
        if (!object)
            return nullPointer();
        const auto stream = std::dynamic_pointer_cast<PrintStream>(object);
        if (!stream)
            fatal(std::wstring(function) + L": printStackTrace given something other than a PrintStream");
        stream->write(utf8(thrown->trace));
        return none();
    }
    case Behaviour::setOut:
    case Behaviour::setErr: {
        const auto object = argument();
        // A null argument is accepted and clears System.out or System.err, after which print
        // writes nothing to that stream; any other object that is not a PrintStream ends the
        // process.
        auto stream = std::dynamic_pointer_cast<PrintStream>(object);
        if (object && !stream)
            fatal(std::wstring(function) + L": System." +
                  (method.behaviour == Behaviour::setOut ? L"setOut" : L"setErr") +
                  L" given something other than a PrintStream");
        const Guard lock(mutex_);
        (method.behaviour == Behaviour::setOut ? systemOut_ : systemErr_) = std::move(stream);
        return none();
    }
    case Behaviour::exit:
        // exit ends the process, so no value follows this case.
        exit(arguments.at(0).i);
    case Behaviour::main:
        return runMain(thread, method, arguments);
    case Behaviour::secondaryMain:
        return runSecondaryMain(method, arguments);
    }
    // Reached only for a Behaviour value that no case of the switch handles.
    fatal(std::wstring(function) + L": a method without behaviour");
}

namespace {

void addArguments(LogLine& line, const std::shared_ptr<Object>& object, const wchar_t* function) {
    const auto array = std::dynamic_pointer_cast<ObjectArray>(object);
    // A null args array is logged as null. Otherwise the count is logged, then each String element
    // as hex code units and each null element as null.
    if (object && !array)
        fatal(std::wstring(function) + L": the argument of an entry point is not a String[]");
    if (!array) {
        line.add(L"args", L"null");
        return;
    }
    line.add(L"args", static_cast<long long>(array->elements.size()));
    for (const auto& element : array->elements) {
        const auto string = std::dynamic_pointer_cast<JavaString>(element);
        line.add(L"arg", string ? hexUnits(string->text) : L"null");
    }
}

// The int answer scripted as "code": the number after "code=" in the first element, else 7.
jint answerFor(const std::shared_ptr<Object>& given) {
    // Example: a first element "code=42" gives 42. No array, no first element, or any other prefix
    // gives 7.
    const auto array = std::dynamic_pointer_cast<ObjectArray>(given);
    const auto first =
        array && !array->elements.empty() ? std::dynamic_pointer_cast<JavaString>(array->elements[0]) : nullptr;
    const JavaText prefix = u"code=";
    if (!first || first->text.substr(0, prefix.size()) != prefix)
        return 7;
    jint value = 0;
    for (char16_t digit : first->text.substr(prefix.size()))
        value = value * 10 + (digit - u'0');
    return value;
}

} // namespace

jvalue JavaWorld::runMain(JavaThread& thread, const Method& method, const std::vector<jvalue>& arguments) {
    const wchar_t* function = L"main";
    LogLine line(L"java", L"main");
    line.add(L"class", logName(method.owner->name)).add(L"thread", static_cast<long long>(thread.id));
    addArguments(line, references().find(arguments.at(0).l, function), function);
    line.commit();

    // The streams are copied under the lock and used after it is released, so a setOut or setErr
    // from another thread cannot swap them mid-print.
    std::shared_ptr<OutputStream> out, err;
    {
        const Guard lock(mutex_);
        out = systemOut_;
        err = systemErr_;
    }
    // The order is kept: the VM's own error text first, then System.out and System.err, then the
    // background threads, then the optional wait for the return file, and last the scripted
    // ending.
    printAsVm(outputHook_, VmStream::error, ansi(scenario_.vmError));
    print(out, scenario_.printedOut);
    print(err, scenario_.printedErr);
    if (scenario_.lingerMilliseconds)
        startLingeringThread();
    if (!scenario_.exitWhenFile.empty())
        startExitWatcher();
    if (!scenario_.returnWhenFile.empty())
        waitForFile(wide(scenario_.returnWhenFile));
    switch (scenario_.mainAction) {
    case MainAction::returns:
        break;
    case MainAction::throws:
        // main still returns an empty value; the throwable stays behind in thread.pending.
        raise(thread, classOfTrace(scenario_.trace), scenario_.trace);
        break;
    case MainAction::exits:
        exit(scenario_.exitCode);
    }
    return none();
}

jvalue JavaWorld::runSecondaryMain(const Method& method, const std::vector<jvalue>& arguments) {
    const wchar_t* function = L"secondaryMain";
    const std::shared_ptr<Object> given = references().find(arguments.at(0).l, function);
    LogLine line(L"java", L"secondaryMain");
    line.add(L"class", logName(method.owner->name))
        .add(L"signature", logName(method.signature))
        .add(L"thread", static_cast<long long>(GetCurrentThreadId()));
    addArguments(line, given, function);
    line.commit();
    // Each hold file is polled every 5 ms until it exists, one file after another, before the call
    // goes on.
    for (const JavaText& held : holdsFor(scenario_, given)) {
        const std::wstring hold = wide(held);
        while (GetFileAttributesW(hold.c_str()) == INVALID_FILE_ATTRIBUTES)
            Sleep(5);
    }
    jvalue result{};
    // Only the int-returning signature gets a result: the code= number from the argument when the
    // scenario asks for it, else the scripted value. The void form returns an empty value.
    if (method.signature.ends_with(")I"))
        result.i = scenario_.secondaryFromArgument ? answerFor(given) : scenario_.secondaryResult;
    LogLine(L"java", L"secondaryMain returns").add(L"thread", static_cast<long long>(GetCurrentThreadId())).commit();
    return result;
}

void JavaWorld::print(const std::shared_ptr<OutputStream>& stream, const JavaText& text) {
    if (stream && !text.empty())
        stream->write(utf8(text));
}

void JavaWorld::raise(JavaThread& thread, const std::string& className, const JavaText& trace) {
    LogLine(L"java", L"throw")
        .add(L"class", logName(className))
        .add(L"thread", static_cast<long long>(thread.id))
        .commit();
    {
        const Guard lock(mutex_);
        // Defining the thrown class makes later lookups of it succeed; the new throwable replaces
        // any exception already pending on the thread.
        defineClass(className);
    }
    thread.pending = std::make_shared<Throwable>(className, trace);
}

void JavaWorld::describe(JavaThread& thread) {
    // Takes the pending exception and leaves the thread with none; when nothing is pending,
    // nothing is printed.
    const std::shared_ptr<Throwable> thrown = std::move(thread.pending);
    thread.pending.reset();
    if (!thrown)
        return;
    std::shared_ptr<OutputStream> err;
    {
        const Guard lock(mutex_);
        err = systemErr_;
    }
    // HotSpot writes the header itself, through the output hook when it has one, and leaves the
    // trace to System.err: their order is the launcher's to keep.
    printAsVm(outputHook_, VmStream::error, ansi(u"Exception in thread \"" + javaText(thread.name) + u"\" "));
    print(err, thrown->trace);
}

void JavaWorld::exit(jint code) {
    writeArchiveAtEnd(); // as HotSpot: before the exit hook
    LogLine(L"java", L"exit")
        .add(L"code", code)
        .add(L"hook", exitHook_ ? L"called" : L"none")
        .add(L"thread", static_cast<long long>(GetCurrentThreadId()))
        .commit();
    // The hook runs before ExitProcess; if the hook ends the process itself, ExitProcess is never
    // reached.
    if (exitHook_)
        exitHook_(code);
    ExitProcess(static_cast<UINT>(code));
}

void JavaWorld::startLingeringThread() {
    // The delay rides in the thread parameter; the handle is kept so that waitForNonDaemonThreads
    // can join the thread.
    HANDLE thread =
        CreateThread(nullptr, 0, lingeringThread,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(scenario_.lingerMilliseconds)), 0, nullptr);
    if (!thread)
        fatal(L"main: cannot start the lingering thread");
    const Guard lock(mutex_);
    nonDaemonThreads_.push_back(thread);
}

void JavaWorld::startExitWatcher() {
    HANDLE thread = CreateThread(nullptr, 0, exitWatcherThread, nullptr, 0, nullptr);
    if (!thread)
        fatal(L"main: cannot start the thread that waits for the exit file");
    CloseHandle(thread); // a daemon: nothing waits for it
}

void JavaWorld::waitForNonDaemonThreads() {
    std::vector<HANDLE> threads;
    {
        const Guard lock(mutex_);
        // The list is swapped out under the lock and waited on outside it. A thread started while
        // these are waited on lands in the fresh list and is not waited for in this call.
        threads.swap(nonDaemonThreads_);
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

JavaWorld& world() {
    static JavaWorld instance;
    return instance;
}

// Reduces a JNI signature's parameter list to one letter per parameter, with L for every object or
// array. Example: "(I[JLjava/lang/String;)V" gives "ILL". With no '(' the result is empty, and an
// object type with no ';' stops the scan at what was read so far.
std::string parameterTypes(const std::string& signature) {
    std::string types;
    std::size_t i = signature.find('(');
    if (i == std::string::npos)
        return types;
    for (++i; i < signature.size() && signature[i] != ')'; ++i) {
        bool array = false;
        while (i < signature.size() && signature[i] == '[') {
            array = true;
            ++i;
        }
        if (i < signature.size() && signature[i] == 'L') {
            i = signature.find(';', i);
            if (i == std::string::npos)
                return types;
            types += 'L';
        } else {
            types += array ? 'L' : signature[i];
        }
    }
    return types;
}

} // namespace standin
