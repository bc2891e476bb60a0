#pragma once
// The password's ways in from the system: the variable MORVANE_PASSWORD, and a line typed on the
// terminal without echo.

#include <atomic>
#include <functional>
#include <string>

#include "platform/AnswerLine.h"
#include "text/Secret.h"

namespace morvane::platform {

inline constexpr const char* kPasswordVariable = "MORVANE_PASSWORD";

// The value of MORVANE_PASSWORD (empty when unset), taken out of this process's environment and
// wiped where it lay, so that no program started later inherits it and the process's
// environment no longer shows it.
[[nodiscard]] Secret TakePasswordVariable();

// One line read as ReadAnswerLine reads it, with the terminal's echo off meanwhile (when the
// input is a terminal or console); the line lands in line's room, which the caller reserves
// and wipes. prompt, when given, shows the question once the echo is off, so that nothing typed
// in answer is ever shown, nor dropped by the switch.
[[nodiscard]] LineEnd ReadSecretLine(int input, std::string& line, const std::atomic<int>* stopSignal,
                                     const std::function<void()>& beforeWait, const std::function<void()>& prompt = {});

}  // namespace morvane::platform
