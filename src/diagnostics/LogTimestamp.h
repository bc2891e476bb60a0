#pragma once
// The time stamp that leads every record of the log file: ISO 8601 in local time, with the
// milliseconds and the offset from UTC, as in 2026-12-31T19:05:07.042+01:00, so that lines of
// runs on machines in other zones (or across a change of summer time) still sort and compare.

#include <chrono>
#include <string>

namespace morvane {

// The time stamp of vWhen in the zone of the process (TZ, or the system's setting).
[[nodiscard]] std::string LocalTimestamp(std::chrono::system_clock::time_point vWhen);

}  // namespace morvane
