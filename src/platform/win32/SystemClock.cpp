// The header's clock: the user's regional short date and time format (as set in the Windows
// settings), through GetDateFormatEx and GetTimeFormatEx.
#include "platform/Clock.h"

#include "platform/win32/Win32.h"

namespace morvane {

namespace {

template <class Format>
Text Now(Format format) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    wchar_t buffer[128];
    const int n = format(&now, buffer, static_cast<int>(std::size(buffer)));
    // The count includes the terminating NUL; 0 is a failure, which leaves the text empty.
    if (n <= 1) return Text();
    return platform::win32::FromWide(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));
}

class SystemClockImpl final : public IClock {
public:
    Text DateText() override {
        return Now([](const SYSTEMTIME* t, wchar_t* out, int size) {
            return ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, t, nullptr, out, size, nullptr);
        });
    }
    Text TimeText() override {
        return Now([](const SYSTEMTIME* t, wchar_t* out, int size) {
            return ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, t, nullptr, out, size);
        });
    }
};

}  // namespace

std::shared_ptr<IClock> SystemClock() { return std::make_shared<SystemClockImpl>(); }

}  // namespace morvane
