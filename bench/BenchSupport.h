#pragma once
// What every benchmark executable shares. Each measure is registered twice, as
// "<measure>/player/<size>" (the player's own path) and "<measure>/baseline/<size>" (a peer doing
// the same work on the same input), so ./bench can put them side by side. With --smoke only the
// smallest size runs, once: the test build uses it to keep the benchmarks working.
#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Body = void (*)(benchmark::State&);

// Where the build put the inputs.
std::string inputDir();
// The input sizes made for an area ("library", "reply").
std::vector<int64_t> sizes(const char* area);

// Registers one side of a measure for every size (just the smallest under --smoke). Times are
// the benchmark thread's processor time unless the caller adds UseRealTime().
benchmark::internal::Benchmark* add(const std::string& measure, const char* side, Body body,
                                    const std::vector<int64_t>& sizes = {});

// Runs the registered benchmarks; strips --smoke from the arguments first.
int run(int argc, char** argv, const std::function<void()>& registerAll);
bool smoke();

// Heap bytes in use now, and the most in use since the last resetPeak(); counted by this
// executable's operator new and delete (0 when a sanitizer owns the allocator).
size_t heapInUse();
size_t heapPeak();
void resetPeak();
// Sets the counter "peak_MiB" of the state to the peak seen during the run.
void reportPeak(benchmark::State& state);

// Starts a program (args[0] is its path) with its standard output into `stdoutPath` and its
// errors nowhere; -1 when it cannot start.
pid_t spawn(std::vector<std::string> args, const std::string& stdoutPath = "/dev/null");
// Whether a WAV file written by the player holds a sample that is not zero yet: its output is
// silence until a song sounds.
bool wavSounds(const std::string& wavPath);

// A row of the table that a benchmark measures by itself (whole processes beside peer programs,
// counts rather than times): `player` and `baseline` as shown, the ratio of the two numbers
// (none when `baselineValue` is 0). Written where bench/report.py asks (LIRVO_BENCH_ROWS).
void addRow(const std::string& measure, const std::string& player, const std::string& baseline, double playerValue,
            double baselineValue);
// Processor seconds (user and system) a process and its finished children used so far.
double processorSeconds(pid_t pid);
// The path of a program on PATH, "" when it is not installed.
std::string which(const std::string& program);
// A folder of this process for one benchmark's files, under the system's temporary folder.
std::filesystem::path scratchDir(const std::string& what);

}  // namespace bench
