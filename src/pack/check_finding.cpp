/*
 * Turns a finding into one line of text, and tells whether any finding in a list is an error. A
 * line of 0 leaves out the ":line" part.
 */
#include "pack/check_finding.h"

#include <algorithm>

namespace vesk::pack {

std::string findingText(const Finding& finding) {
    std::string text = finding.file;
    if (finding.line != 0)
        text += ":" + std::to_string(finding.line);
    text += finding.severity == Severity::error ? ": error: " : ": warning: ";
    // A key without a section still gets brackets, which come out empty: "[] Key: ".
    if (!finding.section.empty() || !finding.key.empty()) {
        text += "[" + toUtf8(finding.section) + "]";
        if (!finding.key.empty())
            text += " " + toUtf8(finding.key);
        text += ": ";
    }
    text += finding.problem;
    if (!finding.fix.empty())
        text += "; fix: " + finding.fix;
    return text;
}

// An empty list has no errors.
bool hasErrors(const Findings& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& finding) { return finding.severity == Severity::error; });
}

} // namespace vesk::pack
