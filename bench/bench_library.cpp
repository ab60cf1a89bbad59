// Scanning a folder of tagged songs with the library's default query, first with no index and
// then again over unchanged files (a relaunch). The scan is set against a plain TagLib loop
// reading the same files' title, artist, album and duration; the relaunch against the bare walk
// over the same tree that any relaunch pays to notice a rewritten file.
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <dirent.h>
#include <sys/stat.h>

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

// The floor of any relaunch that notices a rewritten file: one directory read per folder and one
// status lookup per file, nothing else.
size_t walk(const std::string& dir) {
    size_t files = 0;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) files += walk(path);
        else if (S_ISREG(st.st_mode)) ++files;
    }
    ::closedir(d);
    return files;
}

void bareWalk(benchmark::State& state) {
    size_t files = 0;
    for (auto _ : state) files = walk(folder(state.range(0)).string());
    if (files < size_t(state.range(0))) state.SkipWithError("files missing");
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
        bench::add("library relaunch", "baseline", bareWalk, bench::sizes("library"));
    });
    fs::remove_all(home());
    return rc;
}
