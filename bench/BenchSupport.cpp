/*
 * Runs the registered benchmarks, counts heap use and offers helpers for starting and measuring
 * other processes. run takes --smoke out of the arguments before it calls registerAll, because add
 * reads that flag while measures are being registered. The replaced operator new and delete at the
 * end keep two counters for the whole executable, bytes in use and their peak; resetPeak before
 * some work and reportPeak after it give the peak of that stretch. Measures of whole processes can
 * use spawn and processorSeconds, and addRow writes their results outside the benchmark library's
 * own report.
 */
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

extern char** environ;

namespace bench {
namespace {

bool gSmoke = false;

// A sanitizer brings its own allocator, with forms of new (the nothrow ones stable_sort uses)
// that would bypass the counting header below: the heap is counted only without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LIRVO_BENCH_COUNTS_HEAP 0
#else
#define LIRVO_BENCH_COUNTS_HEAP 1
#endif
constexpr bool kCounting = LIRVO_BENCH_COUNTS_HEAP;

// Prints as the console does and remembers whether a benchmark reported an error, so that a
// benchmark that stopped working fails its run.
class Reporter : public benchmark::ConsoleReporter {
public:
    bool failed = false;
    // Colour codes are wanted only on a terminal; output sent to a file or pipe gets the plain
    // table.
    Reporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) failed = failed || r.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
};

// Atomic because threads allocate at the same time, and initialised at compile time, so
// allocations by static constructors before main are counted correctly.
std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeak{0};

#if LIRVO_BENCH_COUNTS_HEAP
// Each block carries its size in front, so delete knows what it gives back.
constexpr size_t kHeader = alignof(std::max_align_t);

// The header is one full alignment unit, so the pointer handed out is aligned as malloc's was.
// Where that unit is 16, a request for 100 bytes takes 116, returns p + 16 and counts 100: the
// header is left out of the figures.
void* counted(size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
    const size_t now = gInUse.fetch_add(n, std::memory_order_relaxed) + n;
    size_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the value another thread stored, so the loop ends once
    // the peak is at least `now` and never lowers it.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p + kHeader;
}

void uncounted(void* q) {
    if (!q) return;
    // Only pointers from counted may come here: the size is read from just before the block, and
    // free needs the address malloc gave.
    auto* p = static_cast<unsigned char*>(q) - kHeader;
    size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    gInUse.fetch_sub(n, std::memory_order_relaxed);
    std::free(p);
}
#endif

}  // namespace

std::string inputDir() { return LIRVO_BENCH_DIR; }

std::vector<int64_t> sizes(const char* area) {
    // Any area other than "library" gets the reply sizes.
    std::string list = std::strcmp(area, "library") == 0 ? LIRVO_BENCH_SIZES_LIBRARY : LIRVO_BENCH_SIZES_REPLY;
    for (char& c : list)
        if (c == ',') c = ' ';
    std::istringstream in(list);
    std::vector<int64_t> out;
    // A list "10,200" has become "10 200" by now and gives {10, 200}; reading stops at the first
    // word that is not a number.
    for (int64_t v; in >> v;) out.push_back(v);
    return out;
}

bool smoke() { return gSmoke; }

benchmark::internal::Benchmark* add(const std::string& measure, const char* side, Body body,
                                    const std::vector<int64_t>& sizeList) {
    auto* b = benchmark::RegisterBenchmark((measure + "/" + side).c_str(), body);
    b->Unit(benchmark::kMillisecond);
    if (!sizeList.empty()) {
        // The smoke run takes the first size, so the lists must start with their smallest. A
        // measure without sizes is registered once, with no argument.
        if (gSmoke)
            b->Arg(sizeList.front());
        else
            for (int64_t s : sizeList) b->Arg(s);
    }
    if (gSmoke) b->Iterations(1);
    return b;
}

int run(int argc, char** argv, const std::function<void()>& registerAll) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            gSmoke = true;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    // Must follow the loop above, since add chooses sizes and iterations by gSmoke. The flag
    // itself is not passed on, because the check for unrecognized arguments would end the run over
    // it.
    registerAll();
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}

size_t heapInUse() { return gInUse.load(); }
size_t heapPeak() { return gPeak.load(); }
// The peak restarts at what is in use, not at zero: with 10 MiB still held, the next peak is at
// least 10 MiB.
void resetPeak() { gPeak.store(gInUse.load()); }

void reportPeak(benchmark::State& state) {
    if (kCounting) state.counters["peak_MiB"] = double(heapPeak()) / (1024.0 * 1024.0);
}

pid_t spawn(std::vector<std::string> args, const std::string& stdoutPath) {
    std::vector<char*> argv;
    // posix_spawn wants writable, null-terminated strings; these point into args, which is this
    // function's own copy and outlives the call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] must be a path such as which() returns. The
    // child is not waited for here; that is left to the caller.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void addRow(const std::string& measure, const std::string& player, const std::string& baseline, double playerValue,
            double baselineValue) {
    const char* path = std::getenv("LIRVO_BENCH_ROWS");
    // Without the variable there is no table to write, and the call does nothing.
    if (!path || !*path) return;
    auto quoted = [](const std::string& s) {
        std::string out = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    };
    // Appending one JSON object a line lets several calls and several executables add to the same
    // file.
    std::ofstream out(path, std::ios::app);
    out << "{\"measure\": " << quoted(measure) << ", \"player\": " << quoted(player) << ", \"baseline\": "
        << (baseline.empty() ? "null" : quoted(baseline)) << ", \"ratio\": ";
    // The ratio is player over baseline: 30 against 20 gives 1.5. A baseline of zero gives null
    // instead of a division.
    if (baselineValue > 0) out << playerValue / baselineValue;
    else out << "null";
    out << "}\n";
}

double processorSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command (which may hold spaces) start past its closing parenthesis.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double ticks = 0;
    // Counting starts at 3 because the process id and the command are already behind. Fields 14 to
    // 17 are user and system time, then the same for children that were waited for, in clock
    // ticks: 200 ticks at 100 a second are 2 s.
    for (int i = 3; fields >> f; ++i) {
        if (i == 14 || i == 15 || i == 16 || i == 17) ticks += std::stod(f);
        if (i == 17) break;
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::filesystem::path scratchDir(const std::string& what) {
    // Only the path is made up here, not the folder. The process id keeps runs at the same time
    // apart.
    return std::filesystem::temp_directory_path() / ("lirvo-bench-" + what + "-" + std::to_string(::getpid()));
}

std::string which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

bool wavSounds(const std::string& wavPath) {
    std::ifstream in(wavPath, std::ios::binary);
    // Skips the 44 bytes of a plain WAV header, which are not zero and would pass for sound. A
    // file that cannot be opened fails here and counts as silent.
    if (!in.seekg(44)) return false;
    char buffer[4096];
    // The last block is usually short: read then fails but gcount still tells how much came. With
    // 5000 bytes of samples the passes see 4096 and 904 bytes, and the next one gets 0 and ends
    // the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            if (buffer[i] != 0) return true;
    return false;
}

}  // namespace bench

#if LIRVO_BENCH_COUNTS_HEAP
// These forms must be replaced together: a block from counted given to the library's delete, or
// the reverse, would be freed at the wrong address.
void* operator new(size_t n) { return bench::counted(n); }
void* operator new[](size_t n) { return bench::counted(n); }
void operator delete(void* p) noexcept { bench::uncounted(p); }
void operator delete[](void* p) noexcept { bench::uncounted(p); }
void operator delete(void* p, size_t) noexcept { bench::uncounted(p); }
void operator delete[](void* p, size_t) noexcept { bench::uncounted(p); }
#endif
