// The names under which the instances of one launcher find each other, and when they do.
#pragma once

#include "core/path_style.h"
#include "core/text.h"

namespace vesk {

// The executable's path as a 260-unit buffer holds it (at most 259 units) with every path
// separator replaced by "_": "D:\x\y.exe" gives "D:_x_y.exe". Names the shared block and the
// registered message.
WideString instanceObjectName(const WideString& executablePath, PathStyle style);

// The same for the running launcher; empty when its path cannot be had.
WideString instanceObjectName();

// The first instance's event, signalled when the application's main is about to run.
inline WideString instanceEventName(const WideString& objectName) { return objectName + u"_upr_evt"; }

// The guard a later instance holds from writing its list into the block until the first instance
// has taken it (or, from a first instance that never says so, until its answer).
inline WideString instanceGuardName(const WideString& objectName) { return objectName + u"_upr_mtx"; }

// The thread message by which a first instance tells a later one that it has copied the list out
// of the block. One name for every launcher: it goes to one thread, the later instance's.
inline constexpr char16_t listTakenMessageName[] = u"vesk_upr_list_taken";

} // namespace vesk
