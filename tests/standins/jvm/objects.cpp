/*
 * Keeps the table of local references and the writes of the stream objects. Each object handed to
 * the launcher takes the next slot of one vector, and its handle is the slot's index plus one,
 * times eight, so no handle is null and each is a multiple of eight. find and remove check a
 * handle against the table and end the process through fatal for one that is misaligned, out of
 * range or deleted. objectAs adds a kind check and a downcast on top of find. Deleting only
 * empties a slot and add always appends, so a handle is never handed out twice.
 */
#include "objects.h"

#include "standin_log.h"

namespace standin {

namespace {

constexpr std::uintptr_t handleStep = 8; // handles look like aligned addresses, and none is null

std::size_t indexOf(jobject reference) { return reinterpret_cast<std::uintptr_t>(reference) / handleStep - 1; }

const wchar_t* kindName(Kind kind) {
    switch (kind) {
    case Kind::javaClass:
        return L"class";
    case Kind::string:
        return L"string";
    case Kind::charArray:
        return L"char array";
    case Kind::objectArray:
        return L"object array";
    case Kind::outputStream:
        return L"output stream";
    case Kind::throwable:
        return L"throwable";
    }
    return L"object";
}

} // namespace

FileStream::~FileStream() {
    if (owned)
        CloseHandle(file);
}

void FileStream::write(const std::string& bytes) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE || bytes.empty())
        return; // a process without that standard handle: Java's write goes nowhere too
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void ByteStream::write(const std::string& data) { bytes += data; }

jobject References::add(std::shared_ptr<Object> object) {
    if (!object)
        return nullptr;
    const Guard lock(mutex_);
    table_.push_back(std::move(object));
    // The new object sits in the last slot, index size - 1, so the handle size * 8 maps back to it
    // through indexOf: the first object gets handle 8, slot 0.
    return reinterpret_cast<jobject>(table_.size() * handleStep);
}

std::shared_ptr<Object> References::find(jobject reference, const wchar_t* function) {
    if (!reference)
        return nullptr;
    const Guard lock(mutex_);
    const auto value = reinterpret_cast<std::uintptr_t>(reference);
    // Alignment is checked before indexOf is trusted: a value of 12 is refused even though 12 / 8
    // - 1 would give slot 0.
    if (value % handleStep != 0 || indexOf(reference) >= table_.size())
        fatal(std::wstring(function) + L": not a reference the VM handed out: " + name(reference));
    const std::shared_ptr<Object>& object = table_[indexOf(reference)];
    if (!object)
        fatal(std::wstring(function) + L": the local reference " + name(reference) + L" was deleted");
    return object;
}

void References::remove(jobject reference, const wchar_t* function) {
    if (!reference)
        return;
    // find is called only for its checks, so a reference that was never handed out, or was deleted
    // already, is fatal before the slot is emptied.
    find(reference, function);
    const Guard lock(mutex_);
    table_[indexOf(reference)].reset();
}

std::wstring References::name(jobject reference) {
    if (!reference)
        return L"null";
    const auto value = reinterpret_cast<std::uintptr_t>(reference);
    if (value % handleStep != 0)
        return L"0x" + std::to_wstring(value);
    // The log shows the slot index, not the raw handle: handle 16 appears as "#1".
    return L"#" + std::to_wstring(indexOf(reference));
}

References& references() {
    static References table;
    return table;
}

template <class T> std::shared_ptr<T> objectAs(jobject reference, Kind kind, const wchar_t* function) {
    std::shared_ptr<Object> object = references().find(reference, function);
    if (!object)
        return nullptr;
    // The kind is compared first so the message can name both kinds; the cast afterwards catches
    // an object of the right kind but another C++ type.
    if (object->kind != kind)
        fatal(std::wstring(function) + L": " + References::name(reference) + L" is a " + kindName(object->kind) +
              L", not a " + kindName(kind));
    auto typed = std::dynamic_pointer_cast<T>(object);
    if (!typed)
        fatal(std::wstring(function) + L": " + References::name(reference) + L" is not the expected " + kindName(kind));
    return typed;
}

// Explicit instantiations for the six object types, so other files can call the template declared
// in objects.h without its definition.
template std::shared_ptr<JavaClass> objectAs(jobject, Kind, const wchar_t*);
template std::shared_ptr<JavaString> objectAs(jobject, Kind, const wchar_t*);
template std::shared_ptr<CharArray> objectAs(jobject, Kind, const wchar_t*);
template std::shared_ptr<ObjectArray> objectAs(jobject, Kind, const wchar_t*);
template std::shared_ptr<OutputStream> objectAs(jobject, Kind, const wchar_t*);
template std::shared_ptr<Throwable> objectAs(jobject, Kind, const wchar_t*);

} // namespace standin
