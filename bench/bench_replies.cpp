// Parsing a list reply: the player's list parser against tinyxml2 inflating, parsing and walking
// the same bytes. Each side also reports the most heap it held (peak_MiB).
#include <tinyxml2.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <map>

#include "Utils/Parser/CParseXML.h"
#include "bench/BenchSupport.h"
#include "kit/core/Heap.h"

namespace {

const std::string& reply(int64_t rows) {
    static std::map<int64_t, std::string> cache;
    auto it = cache.find(rows);
    if (it != cache.end()) return it->second;
    std::ifstream in(bench::inputDir() + "/list" + std::to_string(rows) + ".reply", std::ios::binary);
    return cache[rows] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void player(benchmark::State& state) {
    const std::string& bytes = reply(state.range(0));
    bench::resetPeak();
    size_t rows = 0;
    for (auto _ : state) {
        CParseXML parser;
        if (!parser.Parse(bytes)) state.SkipWithError("reply not parsed");
        rows = parser.items.size();
        benchmark::DoNotOptimize(parser.items.data());
    }
    if (rows != size_t(state.range(0))) state.SkipWithError("rows missing");
    bench::reportPeak(state);
}

void baseline(benchmark::State& state) {
    const std::string& bytes = reply(state.range(0));
    bench::resetPeak();
    for (auto _ : state) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        uLongf length = (uLongf(b[1]) << 24) | (uLongf(b[2]) << 16) | (uLongf(b[3]) << 8) | b[4];
        std::string text(length, '\0');
        z_stream zs{};
        inflateInit2(&zs, 31);
        zs.next_in = const_cast<Bytef*>(b + 5);
        zs.avail_in = uInt(bytes.size() - 5);
        zs.next_out = reinterpret_cast<Bytef*>(text.data());
        zs.avail_out = uInt(length);
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        tinyxml2::XMLDocument doc;  // its default mode, as a user of the library would parse
        doc.Parse(text.data(), text.size());
        size_t seen = 0;
        const auto* body = doc.RootElement() ? doc.RootElement()->FirstChildElement("body") : nullptr;
        for (const auto* item = body ? body->FirstChildElement("item") : nullptr; item;
             item = item->NextSiblingElement("item"))
            for (const auto* c = item->FirstChildElement(); c; c = c->NextSiblingElement())
                if (const char* t = c->GetText()) seen += std::strlen(t);
        benchmark::DoNotOptimize(seen);
    }
    bench::reportPeak(state);
}

}  // namespace

int main(int argc, char** argv) {
    // The heap as the player sets it at start (both sides share it).
    kit::keepHeapSlack();
    return bench::run(argc, argv, [] {
        bench::add("list reply parse", "player", player, bench::sizes("reply"));
        bench::add("list reply parse", "baseline", baseline, bench::sizes("reply"));
    });
}
