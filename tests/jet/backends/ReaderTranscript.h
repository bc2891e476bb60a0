#pragma once
// The reader program's answers to the requests the engine makes about one file, taken from a
// reader started with a given backend, and the comparison of two such transcripts.

#include <string>
#include <vector>

namespace morvane::backendtest {

enum class Step { Open, Catalog, Table, Records, Next, Close, Query, Bye };

struct Exchange {
    Step Kind = Step::Open;
    std::string Object;   // the table's name or the query's id
    std::string Request;  // payloads, as sent and as received
    std::string Answer;
};

struct Transcript {
    std::vector<Exchange> Exchanges;
    std::string Fault;  // how the reader failed (died, timed out, ...); empty when it answered all
    std::string Said;   // then the end of what it wrote to its standard error
};

// Starts reader with --backend=backend and asks, as the engine does: open, the catalog, then
// for every table (in name order) its definition and its records (batches of 32 rows, then
// 256, then the close), for every query (in id order) its rows, and bye. Each list comes from
// the reader's own catalog answer, in an order of its own, so that two readers whose catalogs
// hold the same entries are asked the same things.
[[nodiscard]] Transcript Converse(const std::string& reader, const std::string& backend, const std::string& path,
                                  int watchdogSeconds);

struct Verdict {
    bool Same = true;
    // The first difference: a category without the object's name ("records: libmdb data, own
    // failed Damaged") and the same with it.
    std::string Category;
    std::string Detail;
    // What came in another order but with the same contents ("catalog", table names).
    std::vector<std::string> Reordered;
};

// Compares the transcripts answer by answer, byte for byte, with two allowances: a failure
// compares by its kind (each backend words its own texts), and a list that holds the same
// entries in another order (the catalog, a table's records) counts as the same and is named
// in Reordered.
[[nodiscard]] Verdict Compare(const Transcript& libmdb, const Transcript& own);

}  // namespace morvane::backendtest
