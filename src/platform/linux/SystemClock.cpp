// The header's clock: the current C locale's short date (%x) and time (%X). The front ends set
// the locale from the user's environment; this code never changes it.
#include "platform/Clock.h"

#include <ctime>

namespace morvane {

namespace {

Text Now(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &local);
    // The locale's text is multibyte; the C and UTF-8 locales give UTF-8 or ASCII.
    return Utf8ToText(std::string_view(buf, n));
}

class SystemClockImpl final : public IClock {
public:
    Text DateText() override { return Now("%x"); }
    Text TimeText() override { return Now("%X"); }
};

}  // namespace

std::shared_ptr<IClock> SystemClock() { return std::make_shared<SystemClockImpl>(); }

}  // namespace morvane
