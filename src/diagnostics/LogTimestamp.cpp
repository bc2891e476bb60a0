#include "diagnostics/LogTimestamp.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace morvane {

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

std::string LocalTimestamp(std::chrono::system_clock::time_point vWhen) {
    using namespace std::chrono;
    const auto since = vWhen.time_since_epoch();
    auto seconds = duration_cast<std::chrono::seconds>(since);
    if (seconds > since) seconds -= std::chrono::seconds(1);  // round down before 1970 as well
    const auto millis = duration_cast<milliseconds>(since - seconds).count();
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) return {};
#else
    if (localtime_r(&t, &local) == nullptr) return {};
#endif
    // The offset is what the local wall clock shows more than UTC at this instant.
    const long long wall = DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                         static_cast<unsigned>(local.tm_mday)) *
                               86400 +
                           local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    const long long offset = wall - static_cast<long long>(t);
    const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (100 * 60));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis),
                  offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

}  // namespace morvane
