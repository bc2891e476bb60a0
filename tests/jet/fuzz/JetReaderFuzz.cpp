// Fuzz entry point over the reader's reading code: open the bytes as a database file and
// answer every request the schema source would make, as the reader process does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/JetProtocol.h"
#include "jet/reader/JetFileSession.h"

using namespace morvane;

namespace {

std::string Ask(jetreader::JetFileSession& s, const jetwire::Writer& w) { return s.Handle(w.Frame().substr(4)); }

bool Ok(const std::string& a) { return !a.empty() && static_cast<unsigned char>(a[0]) == jetwire::kOk; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The stored-properties parser on its own, both dialects.
    std::vector<jetwire::WireBlock> blocks;
    (void)jetreader::ParseLvProp(bytes, false, blocks);
    (void)jetreader::ParseLvProp(bytes, true, blocks);
    (void)jetreader::Jet4TextToUtf8(bytes.substr(0, 4096));

    jetreader::JetFileSession session;
    if (!Ok(session.OpenBuffer(bytes))) return 0;
    jetwire::Writer cat;
    cat.U8(jetwire::kCatalog);
    std::string answer = Ask(session, cat);
    if (!Ok(answer)) return 0;
    jetwire::Reader r(std::string_view(answer).substr(1));
    struct Entry {
        std::string Name;
        std::int32_t Id, Type;
    };
    std::vector<Entry> entries;
    for (std::uint32_t i = 0, n = r.Count(18); i < n && !r.Failed(); ++i) {
        Entry e;
        e.Name = r.Str();
        e.Id = r.I32();
        e.Type = r.I32();
        (void)r.I32();
        (void)r.Value();
        (void)r.Value();
        (void)r.Str();
        (void)r.Str();
        (void)r.Str();
        entries.push_back(e);
    }
    for (const auto& e : entries) {
        if (e.Type == 1) {
            jetwire::Writer t;
            t.U8(jetwire::kTable).Str(e.Name);
            (void)Ask(session, t);
            jetwire::Writer rec;
            rec.U8(jetwire::kRecords).Str(e.Name);
            std::string open = Ask(session, rec);
            if (!Ok(open)) continue;
            jetwire::Reader rr(std::string_view(open).substr(1));
            std::uint32_t cursor = rr.U32();
            for (int batch = 0; batch < 1000; ++batch) {
                jetwire::Writer next;
                next.U8(jetwire::kNext).U32(cursor).U32(256);
                std::string rows = Ask(session, next);
                if (!Ok(rows) || rows.size() < 2 || rows[1] != 0) break;
            }
            jetwire::Writer close;
            close.U8(jetwire::kClose).U32(cursor);
            (void)Ask(session, close);
        } else if (e.Type == 5) {
            jetwire::Writer q;
            q.U8(jetwire::kQuery).I32(e.Id);
            (void)Ask(session, q);
        }
    }
    return 0;
}
