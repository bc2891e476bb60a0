#pragma once
// A failure waiting to happen: set it with an error record, optionally after a number of
// successful calls and for a limited number of calls. Every read of the in-memory schema source
// and every operation of the fault-injecting file system runs through one.

#include <optional>

#include "text/Err.h"

namespace morvane::testkit {

struct Fault {
    std::optional<ErrRecord> Error;  // unset: never fails
    int Skip = 0;                    // calls that succeed before the first failure
    int Times = -1;                  // failures before it succeeds again; -1: for ever
    int Calls = 0;                   // calls seen so far

    // Fail with number (and the standard description) from the next call on.
    static Fault Always(std::int32_t number, Text source = u"Test") {
        return Fault{ErrRecord{number, std::move(source), StandardDescription(number)}};
    }
    static Fault Record(ErrRecord record) { return Fault{std::move(record)}; }

    Fault& After(int successes) {
        Skip = successes;
        return *this;
    }
    Fault& For(int failures) {
        Times = failures;
        return *this;
    }

    // Counts the call and throws the error when it is due.
    void Hit() {
        ++Calls;
        if (!Error) return;
        if (Skip > 0) {
            --Skip;
            return;
        }
        if (Times == 0) return;
        if (Times > 0) --Times;
        throw VbError(*Error);
    }
};

}  // namespace morvane::testkit
