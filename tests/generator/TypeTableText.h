#pragma once
// The texts of an enumeration block, for the type table tests.

#include <initializer_list>

#include "text/Text.h"

namespace morvane::typetabletest {

inline Text Enum(std::initializer_list<const char16_t*> members, const char16_t* name = u"Color") {
    Text out = u"\r\nPublic Enum gt_" + Text(name) + u"\r\n";
    for (const auto* m : members) out += Text(m) + u"\r\n";
    return out + u"End Enum\r\n";
}

// What stands in place of an Enum that would have no member.
inline Text NoEnum(const char16_t* name = u"Color") {
    return u"\r\n' gt_" + Text(name) + u": no Enum, as no record gives a member\r\n";
}

}  // namespace morvane::typetabletest
