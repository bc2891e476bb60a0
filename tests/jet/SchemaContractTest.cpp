// The schema source contract (SchemaContract.h) holds for the in-memory source the generator's
// tests stand on as it does for the Jet engine (JetFixtures.MeetsTheSchemaSourceContract), so
// that what those tests show carries over to real files.

#include <gtest/gtest.h>

#include <memory>

#include "SchemaContract.h"
#include "support/MemorySchema.h"

namespace morvane {
namespace {

using testkit::MemoryDatabase;
using testkit::MemoryEngine;

TEST(SchemaContract, TheInMemorySourceMeetsIt) {
    auto db = std::make_shared<MemoryDatabase>();
    auto& color = db->AddTable(u"tblColor").Description(u"TypeTable of colours");
    color.AddField(u"lngId").Describe(u"the key");
    color.AddField(u"strType");
    color.AddRecord({1, u"Red"}).AddRecord({2, Variant()}).AddRecord({3});  // Null and a missing value
    db->AddTable(u"tblEmpty").AddField(u"lngId");
    db->AddTable(u"tblNoFields");
    auto& query = db->AddQuery(u"qryOrders");
    query.AddField(u"lngOrderId");
    query.AddParameter(u"[Start Date]");
    db->AddQuery(u"qryNothing", QueryType::Delete);
    MemoryEngine engine(db);
    contract::CheckSchemaContract(engine, u"memory.mdb");
    // Fewer records walked than the table has: the walk stops without a failure.
    contract::CheckSchemaContract(engine, u"memory.mdb", 1);
}

}  // namespace
}  // namespace morvane
