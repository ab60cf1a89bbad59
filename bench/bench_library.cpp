// Scanning a folder of tagged songs with the library's default query, first with no index and
// then again over unchanged files (a relaunch), against a plain TagLib loop reading the same
// files' title, artist, album and duration.
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <filesystem>

#include "bench/BenchSupport.h"
#include "kit/media/MusicLibrary.h"
#include "kit/store/Sandbox.h"

namespace fs = std::filesystem;

namespace {

fs::path folder(int64_t n) { return bench::inputDir() + "/songs" + std::to_string(n); }

// The data root the library keeps its index under: a fresh one for every process.
fs::path home() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("lirvo-bench-" + std::to_string(::getpid()));
        fs::remove_all(d);
        kit::Sandbox::setHome(d.string());
        return d;
    }();
    return dir;
}

void clearIndex() {
    for (const auto& e : fs::directory_iterator(home() / "Library" / "Caches"))
        if (e.path().filename().string().rfind("MusicLibrary", 0) == 0) fs::remove(e.path());
}

size_t scanOnce(int64_t n) {
    auto q = kit::MusicLibrary::make(folder(n))->defaultQuery();
    return q ? q->items().size() : 0;
}

void firstScan(benchmark::State& state) {
    home();
    size_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearIndex();
        state.ResumeTiming();
        items = scanOnce(state.range(0));
    }
    if (items != size_t(state.range(0))) state.SkipWithError("items missing");
    state.counters["files/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void relaunch(benchmark::State& state) {
    home();
    clearIndex();
    scanOnce(state.range(0));
    size_t items = 0;
    for (auto _ : state) items = scanOnce(state.range(0));
    if (items != size_t(state.range(0))) state.SkipWithError("items missing");
    state.counters["files/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void tagLoop(benchmark::State& state) {
    size_t read = 0;
    for (auto _ : state) {
        read = 0;
        for (const auto& e : fs::recursive_directory_iterator(folder(state.range(0)))) {
            if (!e.is_regular_file() || e.path().extension() != ".mp3") continue;
            TagLib::FileRef f(e.path().c_str(), true, TagLib::AudioProperties::Average);
            if (f.isNull() || !f.tag()) continue;
            std::string title = f.tag()->title().to8Bit(true), artist = f.tag()->artist().to8Bit(true),
                        album = f.tag()->album().to8Bit(true);
            int ms = f.audioProperties() ? f.audioProperties()->lengthInMilliseconds() : 0;
            benchmark::DoNotOptimize(ms);
            ++read;
        }
    }
    if (read != size_t(state.range(0))) state.SkipWithError("files missing");
    state.counters["files/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
    int rc = bench::run(argc, argv, [] {
        bench::add("library scan", "player", firstScan, bench::sizes("library"));
        bench::add("library scan", "baseline", tagLoop, bench::sizes("library"));
        bench::add("library relaunch", "player", relaunch, bench::sizes("library"));
        bench::add("library relaunch", "baseline", tagLoop, bench::sizes("library"));
    });
    fs::remove_all(home());
    return rc;
}
