// How the packaging steps refuse: the reason goes to the caller's error text, the step answers false.
#pragma once

#include <string>
#include <utility>

namespace vesk::pack {

inline bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

} // namespace vesk::pack
