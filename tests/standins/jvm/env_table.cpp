// The JNIEnv function table: the functions the launcher calls, each checking its arguments as a
// VM with -Xcheck:jni would (and harder: a misuse ends the process), logging one line, and handing
// the work to the scripted Java world. Every other slot ends the process loudly, naming itself.

#include "env_support.h"
#include "standin_log.h"
#include "vm.h"

#include <array>
#include <cstring>
#include <utility>

namespace standin {

namespace {

constexpr std::size_t slotCount = sizeof(JNINativeInterface_) / sizeof(void*);
static_assert(sizeof(JNINativeInterface_) % sizeof(void*) == 0, "the table is made of pointers only");

template <std::size_t Slot> void JNICALL unexpectedCall() { fatal(L"unexpected call slot " + std::to_wstring(Slot)); }

template <std::size_t... Slots> std::array<void*, slotCount> traps(std::index_sequence<Slots...>) {
    return {reinterpret_cast<void*>(&unexpectedCall<Slots>)...};
}

JNINativeInterface_ makeTable() {
    const std::array<void*, slotCount> slots = traps(std::make_index_sequence<slotCount>());
    JNINativeInterface_ table;
    std::memcpy(&table, slots.data(), sizeof table);

    installObjectFunctions(table);
    installCallFunctions(table);
    return table;
}

} // namespace

const JNINativeInterface_& nativeInterface() {
    static const JNINativeInterface_ table = makeTable();
    return table;
}

} // namespace standin
