// The Java objects of the scripted world and the local references that stand for them.
#pragma once

#include "java_text.h"

#include <jni.h>
#include <windows.h>

#include "lock.h"
#include <memory>
#include <string>
#include <vector>

namespace standin {

struct ClassInfo;

enum class Kind { javaClass, string, charArray, objectArray, outputStream, throwable };

struct Object {
    Object(Kind kind, std::string className) : kind(kind), className(std::move(className)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const Kind kind;
    const std::string className; // the object's class, internal form in modified UTF-8
};

struct JavaClass final : Object {
    explicit JavaClass(const ClassInfo& info) : Object(Kind::javaClass, "java/lang/Class"), info(info) {}
    const ClassInfo& info;
};

struct JavaString final : Object {
    explicit JavaString(JavaText text) : Object(Kind::string, "java/lang/String"), text(std::move(text)) {}
    const JavaText text;
};

struct CharArray final : Object {
    explicit CharArray(std::size_t length) : Object(Kind::charArray, "[C"), chars(length, u'\0') {}
    JavaText chars;
};

struct ObjectArray final : Object {
    ObjectArray(std::string elementClass, std::size_t length, const std::shared_ptr<Object>& initial)
        : Object(Kind::objectArray, "[L" + elementClass + ";"), elementClass(std::move(elementClass)),
          elements(length, initial) {}
    const std::string elementClass;
    std::vector<std::shared_ptr<Object>> elements;
};

// Every java.io stream the launcher meets writes bytes somewhere: a file, memory or another stream.
struct OutputStream : Object {
    using Object::Object;
    virtual void write(const std::string& bytes) = 0;
};

// A FileOutputStream: a file it opened itself, or one of the process's standard handles.
struct FileStream final : OutputStream {
    FileStream(HANDLE file, bool owned)
        : OutputStream(Kind::outputStream, "java/io/FileOutputStream"), file(file), owned(owned) {}
    ~FileStream() override;
    void write(const std::string& bytes) override;
    const HANDLE file;
    const bool owned;
};

struct ByteStream final : OutputStream {
    ByteStream() : OutputStream(Kind::outputStream, "java/io/ByteArrayOutputStream") {}
    void write(const std::string& bytes) override;
    std::string bytes; // guarded by the owning thread: the launcher gives each byte stream to one thread
};

// A PrintStream without automatic flushing: it buffers nothing that Java would not write through at
// once, so writing straight to the stream beneath is what Java does too.
struct PrintStream final : OutputStream {
    explicit PrintStream(std::shared_ptr<OutputStream> out)
        : OutputStream(Kind::outputStream, "java/io/PrintStream"), out(std::move(out)) {}
    void write(const std::string& bytes) override { out->write(bytes); }
    const std::shared_ptr<OutputStream> out;
};

// A throwable: its class and the text printStackTrace prints for it, lines and causes included.
struct Throwable final : Object {
    Throwable(std::string className, JavaText trace)
        : Object(Kind::throwable, std::move(className)), trace(std::move(trace)) {}
    const JavaText trace;
};

// The local references handed to the launcher are handles into one table, not addresses, so a
// reference that was deleted, or never handed out, is caught when it comes back.
class References {
  public:
    jobject add(std::shared_ptr<Object> object); // null for no object
    // The object of a reference; null for a null reference; fatal for anything not handed out.
    std::shared_ptr<Object> find(jobject reference, const wchar_t* function);
    void remove(jobject reference, const wchar_t* function);
    // How a reference appears in the log: "#<number>" or "null".
    static std::wstring name(jobject reference);

  private:
    Mutex mutex_;
    std::vector<std::shared_ptr<Object>> table_; // a deleted reference keeps its slot, emptied
};

References& references();

// The object of a reference when it has the expected kind; fatal for another kind. A null
// reference gives null.
template <class T> std::shared_ptr<T> objectAs(jobject reference, Kind kind, const wchar_t* function);

} // namespace standin
