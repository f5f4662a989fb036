#pragma once

#include <string>
#include <vector>

namespace shell {

// A number of a visible text written otherwise than the game writes
// amounts and counts in the loaded language (zorva::formatThousands), and
// how that language writes it.
struct MisgroupedNumber {
    std::string written;
    std::string expected;
};

// The numbers of `text` that the loaded language groups otherwise: "5000"
// where English writes "5,000", "2,431,971" where Russian writes
// "2 431 971" with no-break spaces. A run of digits with grouping
// separators (a comma, a full stop, a no-break or thin space, a space
// between groups of three) is one number; a slash parts two ("3187 / 5000",
// "2218/300"). What is not an amount is left alone: times ("12:30"), dates
// ("05/12/2024", "24.12.2024", "2024-12-24", "2024年12月24日",
// "2024. 12. 24."), versions and decimals
// ("1.2.3", "1.5"), a year after "©", numbers with a leading zero ("007"),
// and the digits of a name or an id ("F11", "v2", "#44a59f").
std::vector<MisgroupedNumber> numbersGroupedAgainstLanguage(const std::string& text);

} // namespace shell
