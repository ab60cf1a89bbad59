/*
 * Finds where speech begins and ends in a stream of samples, and separately spots runs of
 * near-clipping samples. MSD_DetectSpeech queues samples and passes full windows to analyse(),
 * which measures energy, peak and eight band levels and hands a level and a speech flag to
 * decide(), the state machine. The 11 windows from the first signal on set the initial noise
 * floor. The detector and the loud run are globals behind the module lock, which has to be
 * recursive because MSD_Start and MSD_Stop call JF_Start and JF_Stop while holding it.
 */
#include "PeltoAudio/Audio/SpeechDetector.h"

#include <algorithm>
#include <array>
#include <vector>

#include "PeltoAudio/Audio/BasicOps.h"
#include "PeltoAudio/Audio/FixedFft.h"
#include "PeltoAudio/Audio/SpeechParams.h"

using namespace basicop;

namespace {

constexpr int kWindow = 200;
constexpr int kHop = 128;
constexpr int kBands = 8;
// Bins of a 256-point transform at 8000 Hz are 31.25 Hz apart, and a band stops before the next
// edge: band 1 is bins 6 to 12, from 187.5 Hz.
constexpr int kBandEdges[kBands + 1] = {0, 6, 13, 23, 35, 51, 71, 96, 127};
constexpr int kHistory = 11;
constexpr Word16 kHighWeight = 18;          // of the 11th smallest value, over 32768
constexpr Word16 kNoiseKeep = 31457;        // of the old floor, Q15
constexpr Word16 kNoiseTake = 1310;         // of the band's median, Q15
constexpr Word16 kSignalPeak = 20;          // a window with less has no signal yet
constexpr Word16 kSpeechPeakBefore = 2199;  // a window at or below this is no speech before the start
constexpr Word16 kSpeechPeakAfter = 119;    // … and after it
constexpr int kEnergyBlock = 40;
constexpr Word16 kEnergyRise = 480;  // 3.75 in log2, Q7
constexpr int kQuietAfterRise = 50;
constexpr Word16 kInitialCredit = 8;
// With kStartBack this puts the start nine windows before the run's first speech window: 40 gives
// a candidate of 35 and a start of 31.
constexpr int kCandidateBack = 5;
constexpr int kStartBack = 4;
constexpr Word16 kLongRunLevel = 280;
constexpr int kEndAfterRise = 9;

constexpr int kLoudLevel = 32000;
constexpr int kLoudHold = 80;
constexpr int kLoudLength = 260;

// One band's values of the last 11 windows, in the order they came.
struct History {
    std::array<Word16, kHistory> values{};
    int count = 0;
    int next = 0;

    // With `drop`, the value added 11 windows earlier leaves.
    void add(Word16 v, bool drop) {
        if (count < kHistory) {
            values[size_t(count++)] = v;
            return;
        }
        if (!drop) return;
        values[size_t(next)] = v;
        next = (next + 1) % kHistory;
    }
    // The n-th smallest (1-based).
    Word16 smallest(int n) const {
        // Sorts a copy, since add() relies on the order in `values`. At least one value must be
        // in, or the clamp has no valid range.
        std::array<Word16, kHistory> sorted = values;
        std::sort(sorted.begin(), sorted.begin() + count);
        return sorted[size_t(std::clamp(n, 1, count) - 1)];
    }
};

// State of one run. `start`, `end`, `candStart` and `lastLoud` are window numbers, turned into
// sample positions only when reported. `e2` is the lowest energy of the current block, `e1` that
// of the current and previous block, `e3` a smoothed energy.
struct Detector {
    int state = MSD_IDLE;
    Word32 windows = 0;  // N
    Word16 start = -1, end = -1;
    Word16 threshold = 0;
    Word16 runCnt = 0, credit = 0, silCnt = 0;
    Word32 levelSum = 0, candStart = 0, lowCnt = 0, lastLoud = 0;
    Word16 startOffset = 0;
    bool signalSeen = false;
    Word32 e1 = 0, e2 = 0, e3 = 0;
    std::array<Word16, kBands> noise{};
    std::array<History, kBands> history{};
    std::vector<int16_t> stream;  // samples not yet consumed by a window
};

struct Loud {
    bool open = false;
    int length = 0;
    int hold = 0;
};

Detector gDetector;
Loud gLoud;
std::function<void(const MSD_WindowTrace&)> gObserver;

// Σ (x >> 2)² over the window, held in 64 bits and saturated to 32 as the basic operators
// saturate.
Word32 windowEnergy(const int16_t* x) {
    int64_t sum = 0;
    for (int i = 0; i < kWindow; ++i) {
        const int64_t v = x[i] >> 2;
        sum += v * v;
    }
    return Word32(std::min<int64_t>(sum, MAX_32));
}

// 128 × log2(value) as exponent and fraction put together.
Word16 log2Q7(Word32 value) {
    Word16 exponent = 0, fraction = 0;
    Log2(value, &exponent, &fraction);
    return add(shl(exponent, 7), shr(fraction, 8));
}

void bandValues(const int16_t* x, std::array<Word16, kBands>& out) {
    FixedSpectrum spectrum;
    const Word16 s = Word16(fixedRealFft256(x, kWindow, spectrum));
    for (int b = 0; b < kBands; ++b) {
        Word32 energy = 0;
        for (int k = kBandEdges[b]; k < kBandEdges[b + 1]; ++k) {
            energy = L_mac(energy, spectrum.re[k], spectrum.re[k]);
            energy = L_mac(energy, spectrum.im[k], spectrum.im[k]);
        }
        Word16 exponent = 0, fraction = 0;
        Log2(energy, &exponent, &fraction);
        // Energy is a square, so a scaling of the spectrum by s bits counts twice: s = 3 takes 6
        // off the exponent, 768 in Q7. Without this, windows scaled differently could not be
        // compared in one history.
        out[size_t(b)] = add(shl(sub(exponent, shl(s, 1)), 7), shr(fraction, 8));
    }
}

void startSpeech(Detector& d) {
    const SpeechParams& p = speechParams();
    d.state = MSD_IN_SPEECH;
    d.threshold = Word16(p.edThld);
    d.start = Word16(std::min<Word32>(std::max<Word32>(d.candStart - kStartBack, 0), d.windows));
}

// Runs once per measured window, with the time limits first, whatever the window shows. Before
// speech, `runCnt` counts the speech windows of a candidate run and `credit` is how many silent
// windows it can still survive; within speech, `silCnt` counts the current pause.
void decide(Detector& d, Word16 level, bool speech) {
    const SpeechParams& p = speechParams();
    const Word32 n = d.windows;
    if (d.state == MSD_IN_SPEECH && n - d.start > p.maxSpDur) {
        d.state = MSD_SPEECH_TOO_LONG;
        return;
    }
    if (d.state == MSD_BEFORE_SPEECH && n > p.maxWaitDur) {
        d.state = MSD_NO_SPEECH;
        return;
    }
    const bool before = d.state == MSD_BEFORE_SPEECH;
    if (!speech) {
        if (before && d.credit > 0) d.credit = sub(d.credit, 1);
        d.silCnt = d.state == MSD_IN_SPEECH ? add(d.silCnt, 1) : Word16(0);
    } else {
        // With `maxSpPause` above 8, a run's first speech window leaves a credit of 9. Nine silent
        // windows use that up; the next speech window then only clears the run, and the speech
        // window after it opens a new candidate.
        if (d.runCnt == 0) {
            d.credit = kInitialCredit;
            d.candStart = n - kCandidateBack;
        }
        d.silCnt = 0;
        if (before && d.credit > 0) {
            d.runCnt = add(d.runCnt, 1);
        } else {
            d.runCnt = 0;
            d.credit = 0;
        }
        if (before && d.credit < p.maxSpPause) d.credit = add(d.credit, 1);
        d.levelSum = d.runCnt > 0 && before ? L_add(d.levelSum, level) : 0;
    }

    if (before && d.runCnt > p.minSpDur && speech) {
        startSpeech(d);
        return;
    }
    if (before && !speech && d.runCnt - p.maxSpPause > p.minSpDur &&
        div_l(d.levelSum, d.runCnt) > kLongRunLevel) {
        startSpeech(d);
        return;
    }
    if (d.state == MSD_IN_SPEECH && d.silCnt > p.maxSpPause) {
        // The end is the second window of the pause: with `maxSpPause` 40 and speech last seen at
        // window 100, the count passes 40 at window 141 and the end is 102.
        d.end = Word16(std::max<Word32>(std::min<Word32>(n - p.maxSpPause + 1, n), d.start));
        d.state = MSD_SPEECH_ENDED;
        return;
    }
    // Ends speech even when the band level stays over the threshold, once the energy has stopped
    // rising above its recent minimum: after a last rise at window 200, this fires at 251 with an
    // end of 209.
    if (d.lowCnt > kQuietAfterRise && d.lastLoud > 0) {
        d.end = Word16(std::min<Word32>(d.lastLoud + kEndAfterRise, n));
        d.state = MSD_SPEECH_ENDED;
    }
}

void analyse(Detector& d, const int16_t* x, MSD_WindowTrace& trace) {
    const SpeechParams& p = speechParams();
    const Word32 n = d.windows;
    if (n < p.offset) {
        d.state = MSD_BEFORE_SPEECH;
        return;
    }
    const Word32 e = windowEnergy(x);
    if (n == p.offset) {
        d.e1 = d.e2 = d.e3 = e;
    } else {
        d.e3 = Word32(0.7 * double(d.e3) + 0.3 * double(e));
        if (n % kEnergyBlock == 0) {
            // At a block's start `e1` takes over the finished block's minimum, so it covers 41 to
            // 80 windows and older low values are forgotten.
            d.e1 = std::min(d.e2, e);
            d.e2 = e;
        } else {
            d.e1 = std::min(d.e1, e);
            d.e2 = std::min(d.e2, e);
        }
    }
    Word16 peak = 0;
    for (int i = 0; i < kHop; ++i) peak = std::max(peak, abs_s(x[i]));
    trace.peak = peak;
    if (!d.signalSeen) {
        if (peak < kSignalPeak) {
            // Each quiet window delays learning by one: with an offset of 0 and three quiet
            // windows, learning ends at window 13. Quiet windows return before decide(), so
            // `maxWaitDur` does not end a run that has had no signal.
            d.startOffset = add(d.startOffset, 1);
            d.state = MSD_BEFORE_SPEECH;
            return;
        }
        d.signalSeen = true;
    }

    std::array<Word16, kBands> values;
    bandValues(x, values);
    const Word32 learnedAt = d.startOffset + kHistory - 1;
    for (int b = 0; b < kBands; ++b) d.history[size_t(b)].add(values[size_t(b)], n > learnedAt);
    if (n < learnedAt) {
        d.state = MSD_BEFORE_SPEECH;
        return;
    }
    if (n == learnedAt)
        for (int b = 0; b < kBands; ++b) d.noise[size_t(b)] = d.history[size_t(b)].smallest(6);

    Word16 sum = 0;
    for (int b = 0; b < kBands; ++b) {
        const History& h = d.history[size_t(b)];
        const Word32 v10 = h.smallest(10), v11 = h.smallest(11);
        // Nearly the second-highest of the 11 values: 1000 and 3000 on top give 1001. A single
        // loud window hardly moves the level, while longer speech holds it up for about nine more
        // windows.
        const Word16 high = Word16((v10 * (32768 - kHighWeight) + kHighWeight * v11) >> 15);
        const Word16 excess = sub(high, d.noise[size_t(b)]);
        if (excess >= 1) sum = add(sum, excess);
    }
    const Word16 level = shr(sum, 3);
    bool speech = level >= d.threshold;
    // The floor adapts only below the threshold, which keeps speech out of it. The peak test comes
    // later, so a window refused only for its low peak leaves the floor unchanged.
    if (!speech) {
        for (int b = 0; b < kBands; ++b) {
            Word16& floor = d.noise[size_t(b)];
            floor = Word16(mult(kNoiseKeep, floor) + mult(kNoiseTake, d.history[size_t(b)].smallest(6)));
        }
    }
    if (d.state == MSD_IN_SPEECH) {
        if (sub(log2Q7(d.e3), log2Q7(d.e1)) > kEnergyRise) {
            d.lastLoud = n;
            d.lowCnt = 0;
        } else {
            d.lowCnt += 1;
        }
    }
    if (peak <= (d.state == MSD_BEFORE_SPEECH ? kSpeechPeakBefore : kSpeechPeakAfter)) speech = false;
    trace.level = level;
    trace.speech = speech;
    decide(d, level, speech);
}

bool isFinal(int state) { return state >= MSD_SPEECH_ENDED; }

}  // namespace

int MSD_Start() {
    std::lock_guard lock(speechModuleLock());
    const SpeechParams& p = speechParams();
    Detector fresh;
    fresh.threshold = Word16(p.stThld);
    fresh.startOffset = Word16(p.offset);
    fresh.state = MSD_BEFORE_SPEECH;
    fresh.stream.reserve(kWindow + 4 * kHop);
    gDetector = std::move(fresh);
    JF_Start();
    return MSD_OK;
}

// Leaves the overlap queued for the next call. With calls of 128 samples the first completes no
// window and each later one completes one, with 128 samples staying behind. Once the state is
// final, new samples are ignored and the same answer is repeated. Null samples only query the
// state, and each output pointer may be null.
int MSD_DetectSpeech(const int16_t* samples, int count, int* state, int* start, int* end) {
    std::lock_guard lock(speechModuleLock());
    Detector& d = gDetector;
    if (d.state == MSD_IDLE) {
        speechLog("Error in MSD_DetectSpeech! This line has not been started.");
        return MSD_ERR_IDLE;
    }
    if (count < 0) return MSD_ERR_COUNT;
    if (!isFinal(d.state) && samples && count > 0) {
        d.stream.insert(d.stream.end(), samples, samples + count);
        size_t used = 0;
        while (d.stream.size() - used >= size_t(kWindow)) {
            MSD_WindowTrace trace;
            trace.window = int(d.windows);
            analyse(d, d.stream.data() + used, trace);
            trace.state = d.state;
            if (gObserver) gObserver(trace);
            if (isFinal(d.state)) {
                used = d.stream.size();
                break;
            }
            ++d.windows;
            used += kHop;
        }
        d.stream.erase(d.stream.begin(), d.stream.begin() + std::ptrdiff_t(used));
    }
    if (state) *state = d.state;
    if (start) *start = d.start < 0 ? -1 : d.start * kHop;
    if (end) *end = d.end < 0 ? -1 : d.end * kHop;
    return MSD_OK;
}

int MSD_Stop() {
    std::lock_guard lock(speechModuleLock());
    if (gDetector.state == MSD_IDLE) speechLog("MSD_Stop Warning! MSD is idle already. state=idle.");
    gDetector = Detector{};
    JF_Stop();
    return MSD_OK;
}

void JF_Start() {
    std::lock_guard lock(speechModuleLock());
    gLoud = Loud{};
    speechLog("JF detection is started.");
}

void JF_Stop() {
    std::lock_guard lock(speechModuleLock());
    gLoud = Loud{};
    speechLog("JF detection is stopped.");
}

// The run is kept in `gLoud` and carries on across calls. A loud sample refills `hold`, and 80
// quieter ones in a row use it up and close the run; they count in `length` too. A magnitude of
// exactly 32000 changes nothing. While a long enough run stays open, every call answers true.
bool JF_Detect(const int16_t* samples, int count) {
    std::lock_guard lock(speechModuleLock());
    Loud& l = gLoud;
    bool burst = false;
    for (int i = 0; i < count; ++i) {
        const int magnitude = samples[i] < 0 ? -int(samples[i]) : samples[i];
        if (magnitude > kLoudLevel) {
            if (!l.open) {
                l.open = true;
                l.length = 1;
            }
            l.length += 1;
            l.hold = kLoudHold;
        } else if (magnitude < kLoudLevel && l.open) {
            l.hold -= 1;
            l.length += 1;
            if (l.hold <= 0) {
                // A run of exactly the limit would otherwise stay open and grow past it.
                if (l.length >= kLoudLength) burst = true;
                l = Loud{};
            }
        }
    }
    return burst || (l.open && l.length > kLoudLength);
}

void MSD_SetWindowObserver(std::function<void(const MSD_WindowTrace&)> observer) {
    std::lock_guard lock(speechModuleLock());
    gObserver = std::move(observer);
}

void MSD_BandValues(const int16_t* window200, int16_t values[8]) {
    std::array<Word16, kBands> v;
    bandValues(window200, v);
    std::copy(v.begin(), v.end(), values);
}

void MSD_ResetForTesting() {
    std::lock_guard lock(speechModuleLock());
    gDetector = Detector{};
    gLoud = Loud{};
    gObserver = nullptr;
}
