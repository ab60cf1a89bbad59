// Makes the benchmarks' inputs:
//   bench-inputs songs SEED.mp3 DIR COUNT   COUNT tagged copies of SEED in folders of 100,
//                                           Chinese and Latin titles, artists and albums
//   bench-inputs reply FILE ROWS            a list reply of ROWS rows, framed as the service
//                                           frames its replies
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "service/XmlReply.h"

namespace fs = std::filesystem;
using namespace lirvo::service;

namespace {

// The parity of i picks the language, so the languages alternate as the number rises: 7 gives
// "Song 7", 8 gives "歌曲 8".
std::string pick(int i, const char* latin, const char* chinese) {
    return (i % 2 ? std::string(latin) : std::string(chinese)) + " " + std::to_string(i);
}

// Whatever DIR held is deleted first, so the seed must lie outside it. Album numbers run on across
// artists: song 245 goes to artist2/album12/song245.mp3, twenty songs to an album folder and five
// albums to an artist. The first file that cannot be tagged ends the run with 1, leaving the
// earlier ones in place.
int makeSongs(const fs::path& seed, const fs::path& dir, int count) {
    fs::remove_all(dir);
    for (int i = 0; i < count; ++i) {
        fs::path folder = dir / ("artist" + std::to_string(i / 100)) / ("album" + std::to_string(i / 20));
        fs::create_directories(folder);
        fs::path song = folder / ("song" + std::to_string(i) + ".mp3");
        fs::copy_file(seed, song, fs::copy_options::overwrite_existing);
        // False skips reading the audio properties, as only the tag is changed.
        TagLib::MPEG::File f(song.c_str(), false);
        // True creates the tag when the seed has none, so the pointer can be used unchecked.
        TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
        tag->setTitle(TagLib::String(pick(i, "Song", "歌曲"), TagLib::String::UTF8));
        tag->setArtist(TagLib::String(pick(i / 100, "Singer", "歌手"), TagLib::String::UTF8));
        tag->setAlbum(TagLib::String(pick(i / 20, "Album", "专辑"), TagLib::String::UTF8));
        if (!f.save(TagLib::MPEG::File::ID3v2)) {
            std::fprintf(stderr, "bench-inputs: cannot tag %s\n", song.c_str());
            return 1;
        }
    }
    return 0;
}

int makeReply(const fs::path& file, int rows) {
    std::string items;
    // 80 bytes a row is only an estimate to spare regrowth; longer rows still fit.
    items.reserve(size_t(rows) * 80);
    for (int i = 0; i < rows; ++i)
        items += el("item", el("type", "9") + el("gl", std::to_string(100000 + i)) +
                                el("info1", base64(pick(i, "Song", "歌曲"))) + el("dur", std::to_string(120 + i % 240)));
    // ein is the last row's index, counted from 0: 300 rows give sin 0, ein 299, sum 300.
    std::string meta = el("sin", "0") + el("ein", std::to_string(rows - 1)) + el("sum", std::to_string(rows));
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" + el("meta", meta) + el("body", items) + "</root>";
    std::ofstream out(file, std::ios::binary);
    const std::string bytes = frame(xml);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open leaves the stream failed too, so it also returns 1 here.
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    // atoi turns a COUNT that is not a number into 0, which still empties DIR.
    if (what == "songs" && argc == 5) return makeSongs(argv[2], argv[3], std::atoi(argv[4]));
    if (what == "reply" && argc == 4) return makeReply(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: bench-inputs songs SEED DIR COUNT | reply FILE ROWS\n");
    return 2;
}
