#pragma once
// The system clock, as the module header shows it.

#include <memory>

#include "text/Text.h"

namespace morvane {

// The header's date and time, as text in the user's regional forms, read separately.
class IClock {
public:
    virtual ~IClock() = default;
    [[nodiscard]] virtual Text DateText() = 0;
    [[nodiscard]] virtual Text TimeText() = 0;
};
// The locale's short date (%x) and time (%X) of the current moment.
[[nodiscard]] std::shared_ptr<IClock> SystemClock();

}  // namespace morvane
