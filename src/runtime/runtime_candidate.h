#pragma once

#include "core/java_version.h"
#include "core/text.h"

#include <vector>

namespace vesk {

// One registered runtime that the search found usable.
struct RuntimeCandidate {
    JavaVersion version;
    WideString homeFolder; // ends with a separator; a Development Kit's points at its "jre" folder
    bool hasServerVm = false;
    bool preferred = false; // its kind is accepted and its vendor favoured
};

using CandidateList = std::vector<RuntimeCandidate>;

} // namespace vesk
