#pragma once
// The small schema of the run tests and the texts of its blocks.

#include <string>

#include "GeneratorHarness.h"

namespace morvane::runtest {

inline const char kStar[] = "'*******************************************************************************\r\n";

// A small schema: two tables, a system table, a plain one, and two queries.
inline void Schema(testkit::Harness& h) {
    auto& c = h.db->AddTable(u"tblCustomer");
    c.AddField(u"lngCustomerId");
    c.AddField(u"strName");
    h.db->AddTable(u"MSysObjects").AddField(u"Id");
    h.db->AddTable(u"Orders").AddField(u"Id");
    h.db->AddTable(u"tblOrder").AddField(u"lngOrderId");
    auto& q = h.db->AddQuery(u"qryOrders");
    q.AddField(u"lngOrderId");
    q.AddField(u"strCustomer");
    q.AddParameter(u"[Start Date]");
    h.db->AddQuery(u"qryOpen").AddField(u"lngOrderId");
}

inline std::string Line(const std::string& s) { return s + "\r\n"; }

}  // namespace morvane::runtest
