// Generates the service's demo catalogue: songs with real MP3 audio (melodies made here and
// encoded with LAME), covers, LRC lyrics timed to the melodies' phrases, and the data of
// charts, singers, albums, radio channels, music videos, adverts and accounts.
//   lirvo-catalogue-gen OUT_DIR
// Encoded songs are kept between runs (a key file beside each), so a rebuild costs little.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sstream>
#include <string>
#include <vector>

#include "kit/core/ImageData.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The lower-case hexadecimal MD5 of the text, as the client sends a password.
std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr) != 1) return {};
    std::string out;
    char hex[3];
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

constexpr int kSongCount = 64;
constexpr int kSingerCount = 12;
constexpr int kAlbumCount = 16;
constexpr int kFirstSongId = 1000001;
constexpr const char* kVersion = "melody-v1";

const char* kZhWords[] = {"月光", "晚风", "星河", "海边", "远方", "雨季", "青春", "故乡", "微笑", "梦里",
                          "秋天", "城市", "花开", "时光", "夜空", "旅途", "回忆", "心跳", "白云", "雪落"};
const char* kZhTails[] = {"的告白", "之歌", "不说再见", "", "里的你", "小夜曲", "漫步", "的约定"};
const char* kEnWords[] = {"Blue", "Morning", "River", "Silver", "Quiet", "Summer", "Paper", "Golden",
                          "Velvet", "Northern", "Lights", "Harbor", "Echo", "Wander", "Little", "Ocean"};
const char* kZhSingers[] = {"林晓月", "陈一鸣", "周小雨", "王子涵", "李青山", "赵星辰"};
const char* kEnSingers[] = {"Anna Lind", "The Harbor Kids", "Marco Vale", "Ivy & Stone", "Leo Park",
                            "Northern Echo"};
const char* kZhLines[] = {"风吹过安静的街", "我还在原地等你", "星星落在你眼里", "时间慢慢地走",
                          "把心事唱成一首歌", "那年夏天的海", "路灯照亮回家的路", "我们笑着说再见"};
const char* kEnLines[] = {"walking down the silver road", "the river sings at night", "hold the morning light",
                          "paper boats and summer rain", "echoes in the harbor", "we were young and free",
                          "northern lights above", "stay a little longer"};

struct Song {
    int id = 0;
    std::string name;
    bool chinese = false;
    int singer = 0;
    int album = 0;
    int seconds = 0;
    bool hq = false;
    bool copyright = true;
    double beat = 0.3;
    int kbps = 0;  // 0: chosen by id
    std::vector<double> lineTimes;
};

uint32_t hashOf(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

std::string singerName(int i) { return i % 2 == 0 ? kZhSingers[i / 2 % 6] : kEnSingers[i / 2 % 6]; }

std::string songName(int i, bool chinese) {
    uint32_t h = hashOf(static_cast<uint32_t>(i) * 7919U + 1);
    std::string name;
    if (chinese) {
        name = std::string(kZhWords[h % 20]) + kZhTails[(h >> 8) % 8];
        if (i % 16 == 5) name += "（现场版）在那遥远的地方有一位好姑娘";  // a long name
    } else {
        name = std::string(kEnWords[h % 16]) + " " + kEnWords[(h >> 8) % 16];
        if (i % 16 == 9) name += " (Extended Night Version of the Quiet Harbor Song)";
    }
    return name;
}

// A melody on a pentatonic scale in phrases of eight notes, with a soft bass under each phrase.
std::vector<int16_t> synthesize(const Song& s, int rate) {
    const size_t total = static_cast<size_t>(s.seconds) * rate;
    std::vector<int16_t> pcm(total);
    static const double scale[] = {0, 2, 4, 7, 9, 12, 14, 16};
    const double root = 196.0 * std::pow(2.0, (s.id % 7) / 12.0);
    const size_t noteLen = static_cast<size_t>(s.beat * rate);
    for (size_t n = 0; n * noteLen < total; ++n) {
        uint32_t h = hashOf(static_cast<uint32_t>(s.id * 131 + n));
        double freq = root * std::pow(2.0, scale[h % 8] / 12.0);
        double bass = root / 2 * std::pow(2.0, scale[(n / 8 * 3) % 5] / 12.0);
        for (size_t k = 0; k < noteLen && n * noteLen + k < total; ++k) {
            double t = static_cast<double>(k) / rate;
            double env = std::min(1.0, t * 100.0) * std::exp(-t * 5.0);
            double tt = static_cast<double>(n * noteLen + k) / rate;
            double v = env * (0.5 * std::sin(2 * M_PI * freq * tt) + 0.15 * std::sin(4 * M_PI * freq * tt)) +
                       0.12 * std::sin(2 * M_PI * bass * tt);
            pcm[n * noteLen + k] = static_cast<int16_t>(std::lround(v * 20000.0));
        }
    }
    return pcm;
}

bool writeWav(const std::string& path, const std::vector<int16_t>& pcm, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    return static_cast<bool>(out);
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& data) {
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << data;
    }
    fs::rename(tmp, p);
}

struct Encode {
    fs::path wav, mp3;
    std::string key;
    std::vector<std::string> args;
};

// Runs the encoder jobs (LAME or ffmpeg, the first argument), a few at a time. Each writes
// "<out>.part" (a file or a folder), renamed into place with its key file once it succeeds.
bool runEncodes(std::vector<Encode>& jobs, int parallel) {
    std::vector<std::pair<pid_t, Encode*>> running;
    size_t next = 0;
    bool ok = true;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            Encode& e = jobs[next++];
            std::vector<char*> argv;
            for (auto& a : e.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            pid_t pid = 0;
            if (posix_spawnp(&pid, e.args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
                std::fprintf(stderr, "catalogue: cannot run %s\n", e.args[0].c_str());
                return false;
            }
            running.emplace_back(pid, &e);
        }
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0) break;
        for (auto it = running.begin(); it != running.end(); ++it) {
            if (it->first != done) continue;
            Encode& e = *it->second;
            if (!e.wav.empty()) fs::remove(e.wav);
            fs::path tmp = e.mp3;
            tmp += ".part";
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(tmp)) {
                fs::remove_all(e.mp3);
                fs::rename(tmp, e.mp3);
                writeFile(fs::path(e.mp3.string() + ".key"), e.key);
            } else {
                std::fprintf(stderr, "catalogue: %s failed for %s\n", e.args[0].c_str(), e.mp3.c_str());
                ok = false;
            }
            running.erase(it);
            break;
        }
    }
    return ok;
}

std::string picture(const fs::path& dir, const std::string& name, int w, int h, uint32_t seed) {
    kit::ImageData img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    uint32_t c = hashOf(seed);
    const int r0 = 40 + c % 180, g0 = 40 + (c >> 8) % 180, b0 = 40 + (c >> 16) % 180;
    const double cx = w * (0.3 + (c >> 24) % 40 / 100.0), cy = h * 0.5, rad = std::min(w, h) * 0.28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * w + x) * 4];
            double f = static_cast<double>(y) / h;
            bool disc = std::hypot(x - cx, y - cy) < rad;
            p[0] = static_cast<uint8_t>(disc ? 255 - r0 / 2 : r0 * (1 - f * 0.5));
            p[1] = static_cast<uint8_t>(disc ? 255 - g0 / 2 : g0 * (1 - f * 0.5));
            p[2] = static_cast<uint8_t>(disc ? 255 - b0 / 2 : b0 * (1 - f * 0.5));
            p[3] = 255;
        }
    writeFile(dir / name, img.encodePNG());
    return "pic/" + name;
}

std::string lrcTime(double t) {
    char buf[40];
    int cs = static_cast<int>(std::lround(t * 100));
    std::snprintf(buf, sizeof buf, "[%02d:%02d.%02d]", cs / 6000, cs / 100 % 60, cs % 100);
    return buf;
}

// Demo videos: test patterns of one colour per second with a frame counter over a catalogue
// melody, H.264 and AAC (44.1 kHz stereo) in MP4, made by the ffmpeg tool.
constexpr const char* kVideoVersion = "video-v1";
constexpr int kClipSeconds = 12;
const char* kClipColours[] = {"d03030", "30a040", "3050d0", "e0c020", "a030c0", "20b0b0",
                              "f07020", "808080", "f0f0f0", "602010", "106030", "c06090"};

std::string colourPattern(int offset, int seconds) {
    std::string graph, labels;
    for (int k = 0; k < seconds; ++k) {
        const char* c = kClipColours[(offset + k) % std::size(kClipColours)];
        graph += std::string("color=c=0x") + c + ":s=320x180:r=25:d=1[c" + std::to_string(k) + "];";
        labels += "[c" + std::to_string(k) + "]";
    }
    // The counter (frame number) sits in a dark box in the top-left corner, so the rest of each
    // second shows its colour plainly.
    return graph + labels + "concat=n=" + std::to_string(seconds) +
           ":v=1:a=0,drawbox=x=0:y=0:w=110:h=48:color=black@0.6:t=fill,"
           "drawtext=fontfile=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc:text=%{n}:fontsize=36:fontcolor=white:x=8:y=6";
}

// Plans the MP4 of a clip: `offset` picks its first colour, `song` its melody.
void planClip(std::vector<Encode>& jobs, const fs::path& mp4, int offset, const Song& song) {
    const std::string key = std::string(kVideoVersion) + "|" + std::to_string(offset) + "|" + std::to_string(song.id);
    if (fs::exists(mp4) && readFile(mp4.string() + ".key") == key) return;
    fs::path wav = mp4;
    wav += ".wav";
    Song s = song;
    s.seconds = kClipSeconds;
    writeWav(wav, synthesize(s, 44100), 44100);
    fs::path part = mp4;
    part += ".part";
    jobs.push_back(Encode{wav, mp4, key,
                          {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           colourPattern(offset, kClipSeconds), "-i", wav.string(), "-c:v", "libx264", "-preset",
                           "veryfast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-b:a", "96k", "-ar",
                           "44100", "-ac", "2", "-shortest", "-movflags", "+faststart", "-f", "mp4",
                           part.string()}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lirvo-catalogue-gen OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    for (const char* sub : {"music", "pic", "lrc", "mv"}) fs::create_directories(out / sub);

    // Songs.
    std::vector<Song> songs;
    for (int i = 0; i < kSongCount; ++i) {
        Song s;
        s.id = kFirstSongId + i;
        s.singer = i % kSingerCount;
        s.chinese = s.singer % 2 == 0 || i % 5 == 0;
        s.name = songName(i, s.chinese);
        s.album = i % kAlbumCount;
        s.seconds = 10 + (i * 13) % 31;
        s.hq = i % 8 == 0;
        s.copyright = i % 11 != 7;
        s.beat = 0.28 + (i % 4) * 0.05;
        for (double t = 0; t < s.seconds - 1; t += s.beat * 8) s.lineTimes.push_back(t);
        songs.push_back(s);
    }
    // One song of more than 2 MiB, so that a download of it takes several 1 MiB parts. It stands
    // apart from the lists so that every screen's song lists stay as they are.
    Song longSong;
    longSong.id = kFirstSongId + kSongCount;
    longSong.name = "长夜漫漫的旅途";
    longSong.chinese = true;
    longSong.seconds = 100;
    longSong.kbps = 192;
    longSong.beat = 0.4;
    for (double t = 0; t < longSong.seconds - 1; t += longSong.beat * 8) longSong.lineTimes.push_back(t);

    std::vector<Encode> jobs;
    auto plan = [&](const Song& s, bool hq) {
        const int rate = hq || s.kbps >= 128 ? 44100 : 22050;
        const std::string bitrate = hq ? "192" : s.kbps ? std::to_string(s.kbps) : (s.id % 3 == 0 ? "96" : "64");
        fs::path mp3 = out / "music" / (std::to_string(s.id) + (hq ? "_hq" : "") + ".mp3");
        std::string key = std::string(kVersion) + "|" + std::to_string(s.id) + "|" + std::to_string(s.seconds) + "|" +
                          std::to_string(rate) + "|" + bitrate + "|" + std::to_string(s.beat);
        if (fs::exists(mp3) && readFile(mp3.string() + ".key") == key) return;
        fs::path wav = mp3;
        wav += ".wav";
        writeWav(wav, synthesize(s, rate), rate);
        fs::path part = mp3;
        part += ".part";
        jobs.push_back(Encode{wav, mp3, key,
                              {"lame", "--quiet", "--noreplaygain", "-m", "m", "-b", bitrate, wav.string(),
                               part.string()}});
    };
    for (auto& s : songs) {
        plan(s, false);
        if (s.hq) plan(s, true);
    }
    plan(longSong, false);
    if (!runEncodes(jobs, 4)) return 1;

    // Pictures.
    const fs::path pic = out / "pic";
    std::vector<std::string> albumCovers, singerPictures;
    for (int a = 0; a < kAlbumCount; ++a)
        albumCovers.push_back(picture(pic, "album_" + std::to_string(2001 + a) + ".png", 200, 200, 2001 + a));
    for (int g = 0; g < kSingerCount; ++g)
        singerPictures.push_back(picture(pic, "singer_" + std::to_string(3001 + g) + ".png", 160, 160, 3001 + g));

    json catalogue;
    auto songJson = [&](const Song& s) {
        // Lyrics: a title line, then one line per phrase of the melody.
        std::string lrc = "[ti:" + s.name + "]\n[ar:" + singerName(s.singer) + "]\n[al:专辑" +
                          std::to_string(s.album + 1) + "]\n";
        for (size_t k = 0; k < s.lineTimes.size(); ++k) {
            std::string text = k == 0 ? s.name + " - " + singerName(s.singer)
                                      : (s.chinese ? kZhLines[(s.id + k) % 8] : kEnLines[(s.id + k) % 8]);
            lrc += lrcTime(s.lineTimes[k]) + text + "\n";
        }
        const std::string lrcPath = "lrc/" + std::to_string(s.id) + ".lrc";
        writeFile(out / lrcPath, lrc);
        const std::string file = "music/" + std::to_string(s.id) + ".mp3";
        json j = {{"id", s.id},
                  {"name", s.name},
                  {"singer", singerName(s.singer)},
                  {"singerId", 3001 + s.singer},
                  {"album", (s.chinese ? "专辑" : "Album ") + std::to_string(s.album + 1)},
                  {"albumId", 2001 + s.album},
                  {"seconds", s.seconds},
                  {"file", file},
                  {"size", fs::file_size(out / file)},
                  {"cover", albumCovers[s.album]},
                  {"lyric", lrcPath},
                  {"lyricTimes", s.lineTimes},
                  {"copyright", s.copyright}};
        if (s.hq) {
            const std::string hq = "music/" + std::to_string(s.id) + "_hq.mp3";
            j["hqFile"] = hq;
            j["hqSize"] = fs::file_size(out / hq);
        }
        return j;
    };
    catalogue["songs"] = json::array();
    for (auto& s : songs) catalogue["songs"].push_back(songJson(s));
    catalogue["longSongs"] = json::array({songJson(longSong)});
    auto idsWhere = [&](auto pred) {
        json ids = json::array();
        for (auto& s : songs)
            if (pred(s)) ids.push_back(s.id);
        return ids;
    };
    catalogue["singers"] = json::array();
    for (int g = 0; g < kSingerCount; ++g)
        catalogue["singers"].push_back({{"id", 3001 + g},
                                        {"name", singerName(g)},
                                        {"chinese", g % 2 == 0},
                                        {"picture", singerPictures[g]},
                                        {"songIds", idsWhere([g](const Song& s) { return s.singer == g; })}});
    catalogue["albums"] = json::array();
    for (int a = 0; a < kAlbumCount; ++a)
        catalogue["albums"].push_back({{"id", 2001 + a},
                                       {"name", (a % 2 ? "Album " : "专辑") + std::to_string(a + 1)},
                                       {"singerId", 3001 + a % kSingerCount},
                                       {"cover", albumCovers[a]},
                                       {"songIds", idsWhere([a](const Song& s) { return s.album == a; })}});
    const char* chartNames[] = {"新歌榜", "热歌榜", "Western Top 20", "经典老歌", "空的榜单"};
    catalogue["charts"] = json::array();
    for (int c = 0; c < 5; ++c) {
        json ids = c == 4 ? json::array()  // an empty list
                          : idsWhere([c](const Song& s) { return (s.id + c) % (c + 2) == 0 || s.id % 5 == c; });
        catalogue["charts"].push_back({{"id", 401 + c},
                                       {"name", chartNames[c]},
                                       {"cover", picture(pic, "chart_" + std::to_string(401 + c) + ".png", 200, 200, 401 + c)},
                                       {"songIds", ids}});
    }
    // Radio channels go by their frequency; each holds its own run of 20 to 60 songs, so that no
    // two report the same total.
    const char* channelNames[] = {"华语频道", "Easy Listening", "夜晚电台", "Jazz Café",
                                  "怀旧金曲", "Workout",        "校园民谣", "Lounge"};
    const char* channelFrequencies[] = {"88.7", "90.1", "91.5", "93.3", "95.8", "97.2", "99.6", "101.8"};
    constexpr int kChannelCount = 8;
    catalogue["radioChannels"] = json::array();
    for (int r = 0; r < kChannelCount; ++r) {
        const int length = 20 + r * 40 / (kChannelCount - 1);
        json ids = json::array();
        for (int k = 0; k < length; ++k) ids.push_back(songs[static_cast<size_t>((r * 9 + k) % kSongCount)].id);
        catalogue["radioChannels"].push_back(
            {{"id", 501 + r},
             {"name", channelNames[r]},
             {"frequency", channelFrequencies[r]},
             {"picture", picture(pic, "radio_" + std::to_string(501 + r) + ".png", 240, 120, 501 + r)},
             {"songIds", ids}});
    }
    // Thirteen videos (two board pages of six and one left over); the last has no stream yet.
    catalogue["musicVideos"] = json::array();
    for (int m = 0; m < 13; ++m) {
        const Song& s = songs[static_cast<size_t>(m * 7 % kSongCount)];
        json video = {{"id", 601 + m},
                      {"name", s.name + (s.chinese ? " MV" : " (Official Video)")},
                      {"singer", singerName(s.singer)},
                      {"songId", s.id},
                      {"cover", picture(pic, "mv_" + std::to_string(601 + m) + ".png", 240, 135, 601 + m)},
                      {"seconds", s.seconds}};
        if (m == 12) video["noStream"] = true;
        catalogue["musicVideos"].push_back(video);
    }
    // The videos' streams: three clips shared by the items, an HLS stream (also under an
    // address in capitals), and one address that is no video at all.
    {
        std::vector<Encode> clips;
        for (int k = 0; k < 3; ++k)
            planClip(clips, out / "mv" / ("clip_" + std::to_string(k) + ".mp4"), k * 4, songs[static_cast<size_t>(k * 5)]);
        // The movie bundled with the application.
        planClip(clips, out / "mv" / "10038_p302.mp4", 6, songs[9]);
        if (!runEncodes(clips, 4)) return 1;
        std::vector<Encode> hls;
        const fs::path hlsDir = out / "mv" / "hls";
        const std::string hlsKey = std::string(kVideoVersion) + "|hls|" + readFile((out / "mv" / "clip_1.mp4.key").string());
        if (!fs::exists(hlsDir / "index.m3u8") || readFile(hlsDir.string() + ".key") != hlsKey) {
            fs::path part = hlsDir;
            part += ".part";
            fs::remove_all(part);
            fs::create_directories(part);
            hls.push_back(Encode{{}, hlsDir, hlsKey,
                                 {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i",
                                  (out / "mv" / "clip_1.mp4").string(), "-c", "copy", "-f", "hls", "-hls_time", "3",
                                  "-hls_playlist_type", "vod", "-hls_segment_filename", (part / "seg_%d.ts").string(),
                                  (part / "index.m3u8").string()}});
        }
        if (!runEncodes(hls, 1)) return 1;
        fs::copy_file(hlsDir / "index.m3u8", hlsDir / "STREAM.M3U8", fs::copy_options::overwrite_existing);
        writeFile(out / "mv" / "notavideo.mp4", "This address answers with text, not with a video.\n");
    }
    for (size_t m = 0; m < catalogue["musicVideos"].size(); ++m) {
        auto& video = catalogue["musicVideos"][m];
        video["file"] = m == 9 ? "mv/hls/index.m3u8" : m == 10 ? "mv/hls/STREAM.M3U8" : m == 11 ? "mv/notavideo.mp4"
                                                      : "mv/clip_" + std::to_string(m % 3) + ".mp4";
    }
    catalogue["mvClipSeconds"] = kClipSeconds;
    catalogue["mvClipColours"] = json::array();
    for (const char* c : kClipColours) catalogue["mvClipColours"].push_back(c);
    // Collections of videos opened from adverts, by their gl: one of 45 entries (the videos over
    // again under ids of their own) and an empty one.
    catalogue["mvCollections"] = json::array({{{"gl", "hot45"}, {"name", "热门MV合辑"}, {"length", 45}},
                                              {{"gl", "none"}, {"name", "敬请期待"}, {"length", 0}}});
    // The home page's adverts (pictures of about 560 x 201, one of them never drawn): a 45-song
    // list, a 12-song list, the 45-video collection, a link to a page of the service, and one
    // that plays a music video (the home page has none to give it, so it does nothing there).
    const json homeAdverts = json::array({
        {{"id", 701}, {"title", "本周推荐"}, {"action", 0}, {"cid", 102}, {"gt", 1}, {"gl", "701"}},
        {{"id", 702}, {"title", "New Releases"}, {"action", 0}, {"cid", 102}, {"gt", 13}, {"gl", "702"}},
        {{"id", 703}, {"title", "热门MV合辑"}, {"action", 0}, {"cid", 129}, {"gt", 19}, {"gl", "hot45"}},
        {{"id", 704}, {"title", "Sarnic会员特权"}, {"action", 4}, {"link", "i/vip_benefits.html"}, {"missing", true}},
        {{"id", 705}, {"title", "MV首播"}, {"action", 1}, {"cid", 129}, {"gt", 19}, {"gl", "601"}},
    });
    catalogue["adverts"] = json::array();
    for (json ad : homeAdverts) {
        // The missing picture has a name no run of the generator draws.
        const std::string id = std::to_string(ad["id"].get<int>());
        ad["picture"] = ad.value("missing", false) ? "pic/ad_" + id + "_missing.png"
                                                   : picture(pic, "ad_" + id + ".png", 560, 201, ad["id"].get<uint32_t>());
        ad.erase("missing");
        catalogue["adverts"].push_back(ad);
    }
    // The music-video page's adverts: one plays a video at once, one opens every video, one is
    // a link.
    catalogue["mvAdverts"] = json::array({
        {{"id", 711}, {"title", "新歌MV首播"}, {"type", 19}, {"action", 1}, {"cid", 129}, {"gt", 19}, {"gl", "602"},
         {"videoId", 602}},
        {{"id", 712}, {"title", "全部MV"}, {"type", 13}, {"action", 0}, {"cid", 129}, {"gt", 19}, {"gl", "all"}},
        {{"id", 713}, {"title", "Sarnic会员特权"}, {"type", 13}, {"action", 4}, {"link", "i/vip_benefits.html"}},
    });
    for (auto& ad : catalogue["mvAdverts"])
        ad["picture"] = picture(pic, "ad_" + std::to_string(ad["id"].get<int>()) + ".png", 560, 201, ad["id"].get<uint32_t>());
    // Demo accounts: numeric messenger numbers; the service keeps only the digests of their
    // demo passwords ("demo1234", "demo5678", "vip2026", "lists2026" and "plain2026"). Without
    // lists of its own an account has the three standard server lists.
    catalogue["accounts"] = json::array({
        {{"kivoNum", "10001"}, {"passwordDigest", md5Hex("demo1234")}, {"nickname", "小明"}, {"level", 1},
         {"dedicationsLeft", 5}},
        {{"kivoNum", "10002"}, {"passwordDigest", md5Hex("demo5678")}, {"nickname", "Lucy"}, {"level", 0},
         {"dedicationsLeft", 0}},
        {{"kivoNum", "10003"}, {"passwordDigest", md5Hex("vip2026")}, {"nickname", "音乐达人"}, {"level", 2},
         {"dedicationsLeft", 20}},
        // Lists of their own: a hidden list "0", then 12 songs, none and 40 songs.
        {{"kivoNum", "10004"}, {"passwordDigest", md5Hex("lists2026")}, {"nickname", "周末电台"}, {"level", 0},
         {"dedicationsLeft", 3}, {"buddy", false},
         {"lists", json::array({{{"id", "0"}, {"name", "默认列表"}, {"songs", 4}},
                                {{"name", "通勤路上"}, {"songs", 12}},
                                {{"name", "还没收藏"}, {"songs", 0}},
                                {{"name", "Road Trip 四十首"}, {"songs", 40}}})}},
        // No nickname and no list at all.
        {{"kivoNum", "10005"}, {"passwordDigest", md5Hex("plain2026")}, {"level", 0}, {"dedicationsLeft", 0}, {"buddy", false},
         {"lists", json::array()}},
    });
    // The picture of a login that asks for a verification code.
    catalogue["verifyPicture"] = picture(pic, "verify.png", 120, 40, 9001);
    catalogue["hotWords"] = json::array({"月光", "晚风", "Blue", "林晓月", "Ocean"});
    writeFile(out / "catalogue.json", catalogue.dump(1));
    return 0;
}
