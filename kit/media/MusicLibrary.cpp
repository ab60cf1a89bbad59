#include "kit/media/MusicLibrary.h"

#include <dirent.h>
#include <poll.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "kit/core/Clock.h"
#include "kit/core/Log.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Timer.h"
#include "kit/media/TagText.h"
#include "kit/net/PercentEncoding.h"
#include "kit/store/Sandbox.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

constexpr const char kAssetScheme[] = "music-library://item/";
// Deeper folder trees than this are not music collections; the bound keeps a pathological tree
// (or a loop the inode check cannot see, such as on some network mounts) from running away.
constexpr int kMaxDepth = 64;

bool isHiddenName(std::string_view name) { return !name.empty() && name[0] == '.'; }

bool isMusicFileName(std::string_view name) {
    if (name.size() < 5 || isHiddenName(name)) return false;
    const std::string_view ext = name.substr(name.size() - 4);
    constexpr std::string_view mp3 = ".mp3";
    return std::equal(ext.begin(), ext.end(), mp3.begin(),
                      [](unsigned char c, char want) { return std::tolower(c) == want; });
}

int64_t mtimeMs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

LibraryAvailability checkFolder(const fs::path& folder) {
    struct stat st {};
    if (folder.empty()) return LibraryAvailability::Missing;
    if (::stat(folder.c_str(), &st) != 0)
        return errno == EACCES ? LibraryAvailability::Unreadable : LibraryAvailability::Missing;
    if (!S_ISDIR(st.st_mode)) return LibraryAvailability::NotAFolder;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return LibraryAvailability::Unreadable;
    ::closedir(d);
    return LibraryAvailability::Available;
}

struct WalkEntry {
    bool isDir;
    std::string relativePath;  // "" for the folder itself
    std::string path;
    // A plain file's status is looked up only when the visitor asks (see status()); every
    // other entry's was needed to tell what it is.
    bool haveStatus;
    struct stat st;
    int dirFd;
    const char* name;

    // The file's status; false when it went since it was listed.
    bool status() {
        if (!haveStatus) haveStatus = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
        return haveStatus;
    }
};

// Visits the folder, its visible subfolders (symbolic links followed, each real folder once, so
// a link loop ends) and its visible music files, in name order. Answers false when the folder
// itself cannot be listed; unreadable subfolders are skipped. Files are visited without their
// status unless `statFiles`: a scan that opens a file anyway learns it there.
bool walkLibrary(const fs::path& root, const std::function<void(WalkEntry&)>& visit, bool statFiles = true) {
    struct stat rootSt {};
    if (::stat(root.c_str(), &rootSt) != 0 || !S_ISDIR(rootSt.st_mode)) return false;
    DIR* probe = ::opendir(root.c_str());
    if (!probe) return false;
    ::closedir(probe);

    std::set<std::pair<dev_t, ino_t>> seen;
    struct Pending {
        std::string path;
        std::string rel;
        struct stat st;
        int depth;
    };
    // A folder's names are kept end to end in one buffer, each ended by a NUL for fstatat, so
    // listing a folder costs no allocation a name.
    struct Name {
        uint32_t at, size;
        unsigned char type;
    };
    std::string chars;
    std::vector<Name> names;
    std::vector<Pending> stack{{root.string(), "", rootSt, 0}};
    while (!stack.empty()) {
        Pending dir = std::move(stack.back());
        stack.pop_back();
        if (!seen.insert({dir.st.st_dev, dir.st.st_ino}).second) continue;
        WalkEntry folder{true, dir.rel, dir.path, true, dir.st, -1, ""};
        visit(folder);
        DIR* d = ::opendir(dir.path.c_str());
        if (!d) {
            log::warn("music library: cannot list %s: %s", dir.path.c_str(), std::strerror(errno));
            continue;
        }
        names.clear();
        chars.clear();
        while (struct dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;  // ".", ".." and hidden names
            const size_t length = std::strlen(e->d_name);
            names.push_back({uint32_t(chars.size()), uint32_t(length), e->d_type});
            chars.append(e->d_name, length + 1);
        }
        auto nameOf = [&](const Name& n) { return std::string_view(chars.data() + n.at, n.size); };
        std::sort(names.begin(), names.end(), [&](const Name& a, const Name& b) { return nameOf(a) < nameOf(b); });
        std::vector<Pending> subdirs;
        for (const Name& listed : names) {
            const std::string_view name = nameOf(listed);
            const unsigned char type = listed.type;
            // A plain file that is not music needs no lookup at all; anything else is looked up
            // from the open folder, not along the whole path again.
            const bool plainFile = type == DT_REG;
            if (plainFile && !isMusicFileName(name)) continue;
            WalkEntry entry{false, {}, {}, false, {}, ::dirfd(d), name.data()};
            if (!plainFile || statFiles) {
                if (::fstatat(entry.dirFd, entry.name, &entry.st, 0) != 0) continue;  // a dangling link or a vanished entry
                entry.haveStatus = true;
            }
            std::string p;
            p.reserve(dir.path.size() + 1 + name.size());
            p.append(dir.path).append(dir.path.empty() || dir.path.back() == '/' ? "" : "/").append(name);
            std::string rel;
            rel.reserve(dir.rel.size() + 1 + name.size());
            rel.append(dir.rel).append(dir.rel.empty() ? "" : "/").append(name);
            if (entry.haveStatus && S_ISDIR(entry.st.st_mode)) {
                if (dir.depth + 1 < kMaxDepth) subdirs.push_back({std::move(p), std::move(rel), entry.st, dir.depth + 1});
            } else if (!entry.haveStatus || (S_ISREG(entry.st.st_mode) && (plainFile || isMusicFileName(name)))) {
                // The visitor may take the path and the name over.
                entry.relativePath = std::move(rel);
                entry.path = std::move(p);
                visit(entry);
            }
        }
        ::closedir(d);
        // Pushed in reverse so the next folder taken is the first by name.
        for (auto it = subdirs.rbegin(); it != subdirs.rend(); ++it) stack.push_back(std::move(*it));
    }
    return true;
}

std::optional<std::string> percentDecode(const std::string& s) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// A relative path names an item only when every part of it is a visible, ordinary name, so an
// address can never lead outside the folder.
bool isSafeRelativePath(const std::string& rel) {
    if (rel.empty() || rel.front() == '/' || rel.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        std::string part = rel.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || isHiddenName(part)) return false;
        start = end + 1;
    }
    return isMusicFileName(rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1));
}

std::string assetURLFor(const std::string& rel, uint64_t id) {
    // Sized once: a relaunch makes one for every file.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    constexpr std::string_view scheme = kAssetScheme, query = "?id=";
    std::string url;
    url.reserve(scheme.size() + percentEncodedSize(rel, "/") + query.size() + size_t(end - digits));
    url.append(scheme);
    appendPercentEncoded(url, rel, "/");
    url.append(query).append(digits, size_t(end - digits));
    return url;
}

MediaItem itemFromTags(std::string path, std::string rel, TagText t) {
    MediaItem item;
    item.persistentID = MusicLibrary::persistentIDForRelativePath(rel);
    item.assetURL = assetURLFor(rel, item.persistentID);
    item.relativePath = std::move(rel);
    item.filePath = std::move(path);
    item.mediaType = kMediaTypeMusic;
    item.title = std::move(t.title);
    item.albumTitle = std::move(t.album);
    item.artist = std::move(t.artist);
    item.playbackDuration = t.duration;
    return item;
}

MediaItem readItem(const fs::path& path, const std::string& rel) { return itemFromTags(path.string(), rel, readMp3Tags(path)); }

int64_t nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// What the last scans read of each file: one SQLite file under the data root's caches, rows
// keyed by the library folder and the file's relative path, so that a scan reads the tags again
// only of files whose size or modification time changed. An index that does not open, fails
// its integrity check or has another layout is deleted and made again, never trusted. Every
// failure here only costs speed: the scan then reads every file itself.
// Made and used by one scan, on the scanning thread; SQLite's own locking (with a bounded wait)
// keeps scans on other threads or in other processes apart.
class LibraryIndex {
public:
    struct Row {
        // The file as it was read: a change of content, a rewrite or a replacement moves its
        // modification or status-change time (the latter cannot be set back by hand).
        int64_t size = 0, mtime = 0, ctime = 0;
        TagText tags;
    };

    explicit LibraryIndex(const std::string& folder) : folder_(folder) {
        const std::string caches = Sandbox::cachesPath();
        ::mkdir(caches.c_str(), 0700);
        const std::string file = caches + "/MusicLibrary.sqlite";
        if (open(file)) return;
        close();
        log::info("music library: the index was damaged and is made again");
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
        if (!open(file)) close();
    }
    ~LibraryIndex() { close(); }
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    bool usable() const { return db_ != nullptr; }

    std::unordered_map<std::string, Row> load() {
        std::unordered_map<std::string, Row> rows;
        sqlite3_stmt* st = prepare(
            "SELECT path, size, mtime, ctime, title, album, artist, duration FROM files WHERE folder = ?1");
        if (!st) return rows;
        sqlite3_bind_text(st, 1, folder_.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* path = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!path) continue;
            Row r;
            r.size = sqlite3_column_int64(st, 1);
            r.mtime = sqlite3_column_int64(st, 2);
            r.ctime = sqlite3_column_int64(st, 3);
            r.tags.title = text(st, 4);
            r.tags.album = text(st, 5);
            r.tags.artist = text(st, 6);
            r.tags.duration = sqlite3_column_double(st, 7);
            rows.emplace(path, std::move(r));
        }
        sqlite3_finalize(st);
        return rows;
    }

    // Writes are gathered in one transaction, committed by finish().
    void store(const std::string& rel, const Row& r) {
        if (!begin()) return;
        if (!put_) put_ = prepare("INSERT OR REPLACE INTO files VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        if (!put_) return;
        sqlite3_reset(put_);
        sqlite3_bind_text(put_, 1, folder_.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(put_, 2, rel.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(put_, 3, r.size);
        sqlite3_bind_int64(put_, 4, r.mtime);
        sqlite3_bind_int64(put_, 5, r.ctime);
        bindText(put_, 6, r.tags.title);
        bindText(put_, 7, r.tags.album);
        bindText(put_, 8, r.tags.artist);
        sqlite3_bind_double(put_, 9, r.tags.duration);
        sqlite3_step(put_);
    }

    void remove(const std::string& rel) {
        if (!begin()) return;
        sqlite3_stmt* st = prepare("DELETE FROM files WHERE folder = ?1 AND path = ?2");
        if (!st) return;
        sqlite3_bind_text(st, 1, folder_.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, rel.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }

    void finish() {
        if (put_) sqlite3_finalize(put_);
        put_ = nullptr;
        if (inTransaction_) exec("COMMIT");
        inTransaction_ = false;
    }

private:
    static constexpr int kLayout = 1;

    bool open(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(db_, 2000);
        if (single("PRAGMA quick_check") != "ok") return false;
        const std::string layout = single("PRAGMA user_version");
        if (layout == "0") {
            return exec("CREATE TABLE IF NOT EXISTS files (folder TEXT NOT NULL, path TEXT NOT NULL, "
                        "size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, title TEXT, album TEXT, artist TEXT, "
                        "duration REAL NOT NULL, PRIMARY KEY (folder, path)) WITHOUT ROWID") &&
                   exec("PRAGMA user_version = " + std::to_string(kLayout));
        }
        return layout == std::to_string(kLayout);
    }
    void close() {
        finish();
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }
    bool begin() {
        if (!db_) return false;
        if (!inTransaction_) inTransaction_ = exec("BEGIN IMMEDIATE");
        return inTransaction_;
    }
    bool exec(const std::string& sql) { return db_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
        return st;
    }
    std::string single(const char* sql) {
        sqlite3_stmt* st = prepare(sql);
        std::string out;
        if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (st) sqlite3_finalize(st);
        return out;
    }
    static std::optional<std::string> text(sqlite3_stmt* st, int col) {
        if (sqlite3_column_type(st, col) != SQLITE_TEXT) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
    }
    static void bindText(sqlite3_stmt* st, int i, const std::optional<std::string>& v) {
        if (v)
            sqlite3_bind_text(st, i, v->c_str(), static_cast<int>(v->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, i);
    }

    std::string folder_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    bool inTransaction_ = false;
};

std::mutex gDefaultMutex;
std::shared_ptr<MusicLibrary> gDefaultLibrary;
fs::path gDefaultFolder;

}  // namespace

const char* describe(LibraryAvailability a) {
    switch (a) {
        case LibraryAvailability::Available: return "available";
        case LibraryAvailability::Missing: return "missing";
        case LibraryAvailability::NotAFolder: return "not a folder";
        case LibraryAvailability::Unreadable: return "unreadable";
    }
    return "unknown";
}

MediaQuery::MediaQuery(std::vector<MediaItemPtr> items) : items_(std::move(items)) {
    // Grouped by title, every item is a collection of its own. The items are sorted by address,
    // so only the collections take a share of each.
    std::vector<const MediaItemPtr*> byTitle;
    byTitle.reserve(items_.size());
    for (const MediaItemPtr& item : items_) byTitle.push_back(&item);
    static const std::string kNoTitle;
    auto titleOf = [](const MediaItemPtr* m) -> const std::string& { return (*m)->title ? *(*m)->title : kNoTitle; };
    std::stable_sort(byTitle.begin(), byTitle.end(),
                     [&](const MediaItemPtr* a, const MediaItemPtr* b) { return titleOf(a) < titleOf(b); });
    collections_.reserve(byTitle.size());
    for (const MediaItemPtr* item : byTitle) collections_.push_back(MediaItemCollection{{*item}});
}

// ---- the default library ----

std::shared_ptr<MusicLibrary> MusicLibrary::defaultLibrary() {
    std::lock_guard g(gDefaultMutex);
    if (!gDefaultLibrary) gDefaultLibrary = make(gDefaultFolder.empty() ? standardMusicFolder() : gDefaultFolder);
    return gDefaultLibrary;
}

void MusicLibrary::setDefaultFolder(fs::path folder) {
    std::lock_guard g(gDefaultMutex);
    gDefaultFolder = std::move(folder);
    gDefaultLibrary = nullptr;
}

void MusicLibrary::resetForTesting() { setDefaultFolder({}); }

fs::path MusicLibrary::standardMusicFolder() {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    fs::path config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/')
        config = c;
    else
        config = fs::path(home) / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_MUSIC_DIR=\"";
        if (line.rfind(key, 0) != 0) continue;
        size_t close = line.find('"', key.size());
        if (close == std::string::npos) continue;
        std::string value = line.substr(key.size(), close - key.size());
        // The file allows only "$HOME/..." or an absolute path.
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            if (rest.empty() || rest == "/") continue;  // the home folder itself means "not set"
            return fs::path(home + rest);
        }
        if (!value.empty() && value[0] == '/') return fs::path(value);
    }
    return fs::path(home) / "Music";
}

// ---- the library ----

struct MusicLibrary::Watcher {
    int fd = -1;
    int loopWatch = 0;
    std::map<int, fs::path> folders;  // inotify watch → folder path
    int ancestorWatch = -1;           // set while the folder is missing: its nearest parent
    std::shared_ptr<Timer> timer;
    double firstChange = -1;
};

std::shared_ptr<MusicLibrary> MusicLibrary::make(fs::path folder) {
    return std::shared_ptr<MusicLibrary>(new MusicLibrary(std::move(folder)));
}

MusicLibrary::MusicLibrary(fs::path folder) : folder_(std::move(folder)) {}

MusicLibrary::~MusicLibrary() {
    if (notifyCount_ > 0) {
        notifyCount_ = 1;
        endGeneratingLibraryChangeNotifications();
    }
}

LibraryAvailability MusicLibrary::availability() const { return checkFolder(folder_); }

std::shared_ptr<MediaQuery> MusicLibrary::defaultQuery(LibraryAvailability* why) const {
    LibraryAvailability a = availability();
    if (why) *why = a;
    if (a != LibraryAvailability::Available) return nullptr;
    std::vector<MediaItemPtr> items;
    LibraryIndex index(folder_.string());
    auto known = index.load();
    items.reserve(known.size());
    bool listed = walkLibrary(
        folder_,
        [&](WalkEntry& e) {
            if (e.isDir) return;
            auto it = known.find(e.relativePath);
            if (it != known.end()) {
                // A file read before is looked up and read again only when it changed.
                if (!e.status()) return;  // went since it was listed; its row goes below
                const int64_t size = static_cast<int64_t>(e.st.st_size), mtime = nanoseconds(e.st.st_mtim),
                              ctime = nanoseconds(e.st.st_ctim);
                if (it->second.size == size && it->second.mtime == mtime && it->second.ctime == ctime) {
                    items.push_back(std::make_shared<MediaItem>(
                        itemFromTags(std::move(e.path), std::move(e.relativePath), std::move(it->second.tags))));
                    known.erase(it);
                    return;
                }
                known.erase(it);
            }
            // New or changed: its status comes from the same open that reads its tags, so
            // what the index keeps belongs to what was read.
            struct stat opened {};
            TagText tags = readMp3Tags(e.path, &opened);
            if (opened.st_mode != 0) {
                e.st = opened;
                e.haveStatus = true;
            } else if (!e.status()) {
                return;  // went since it was listed
            }
            LibraryIndex::Row row{static_cast<int64_t>(e.st.st_size), nanoseconds(e.st.st_mtim), nanoseconds(e.st.st_ctim),
                                  std::move(tags)};
            index.store(e.relativePath, row);
            items.push_back(
                std::make_shared<MediaItem>(itemFromTags(std::move(e.path), std::move(e.relativePath), std::move(row.tags))));
        },
        false);
    if (listed)
        for (const auto& [rel, row] : known) index.remove(rel);  // files that went
    index.finish();
    if (!listed) {
        // The folder went away (or shut) between the check and the walk.
        LibraryAvailability now = availability();
        if (why) *why = now == LibraryAvailability::Available ? LibraryAvailability::Unreadable : now;
        return nullptr;
    }
    return std::make_shared<MediaQuery>(std::move(items));
}

int64_t MusicLibrary::lastModifiedDate() const {
    int64_t newest = 0;
    bool listed = walkLibrary(folder_, [&](WalkEntry& e) { newest = std::max(newest, mtimeMs(e.st)); });
    return listed ? newest : 0;
}

std::string MusicLibrary::assetURLForRelativePath(const std::string& relativePath) {
    return assetURLFor(relativePath, persistentIDForRelativePath(relativePath));
}

uint64_t MusicLibrary::persistentIDForRelativePath(const std::string& relativePath) {
    // FNV-1a: fixed by its definition, so ids saved by one run are valid in the next.
    uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : relativePath) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h == 0 ? 1 : h;  // 0 reads as "no id"
}

std::optional<fs::path> MusicLibrary::fileForAssetURL(const std::string& assetURL) const {
    const std::string scheme = kAssetScheme;
    if (assetURL.rfind(scheme, 0) != 0) return std::nullopt;
    std::string rest = assetURL.substr(scheme.size());
    size_t q = rest.find('?');
    if (q == std::string::npos) return std::nullopt;
    auto rel = percentDecode(rest.substr(0, q));
    if (!rel || !isSafeRelativePath(*rel)) return std::nullopt;
    if (rest.substr(q + 1) != "id=" + std::to_string(persistentIDForRelativePath(*rel))) return std::nullopt;
    fs::path p = folder_ / *rel;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return p;
}

std::optional<MediaItem> MusicLibrary::itemForRelativePath(const std::string& relativePath) const {
    if (!isSafeRelativePath(relativePath)) return std::nullopt;
    fs::path p = folder_ / relativePath;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return readItem(p, relativePath);
}

// ---- change notices ----

namespace {

constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kAncestorEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

void MusicLibrary::beginGeneratingLibraryChangeNotifications() {
    if (notifyCount_++ > 0) return;
    watcher_ = std::make_unique<Watcher>();
    watcher_->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher_->fd < 0) {
        log::warn("music library: cannot watch for changes: %s", std::strerror(errno));
        return;
    }

    std::weak_ptr<MusicLibrary> weakSelf = weak_from_this();
    Watcher* w = watcher_.get();

    auto schedule = [weakSelf, w] {
        double now = Clock::now();
        if (w->firstChange < 0) w->firstChange = now;
        double due = std::min(now + kQuietPeriod, w->firstChange + kMaxDelay);
        if (w->timer) w->timer->invalidate();
        w->timer = Timer::scheduleOn(RunLoop::main(), std::max(0.0, due - now), false, [weakSelf](Timer&) {
            auto self = weakSelf.lock();
            if (!self || !self->watcher_) return;
            self->watcher_->timer = nullptr;
            self->watcher_->firstChange = -1;
            NotificationCenter::defaultCenter().post(kMusicLibraryDidChangeNotification, self);
        });
    };

    // Watches every folder of the library, or, while the folder is missing, its nearest
    // existing parent so that the folder's return is noticed.
    auto arm = std::make_shared<std::function<void()>>();
    *arm = [this, w] {
        // Adding a watch to a folder already watched answers its existing watch, so arming
        // again only adds what is new; watches of removed folders end by themselves.
        if (w->ancestorWatch >= 0) ::inotify_rm_watch(w->fd, w->ancestorWatch);
        w->ancestorWatch = -1;
        bool listed = walkLibrary(folder_, [&](WalkEntry& e) {
            if (!e.isDir) return;
            int wd = ::inotify_add_watch(w->fd, e.path.c_str(), kFolderEvents);
            if (wd >= 0) w->folders[wd] = e.path;
        });
        if (listed) return;
        fs::path p = folder_;
        while (p.has_parent_path() && p != p.parent_path()) {
            p = p.parent_path();
            int wd = ::inotify_add_watch(w->fd, p.c_str(), kAncestorEvents);
            if (wd >= 0) {
                w->ancestorWatch = wd;
                return;
            }
        }
    };
    (*arm)();

    watcher_->loopWatch = RunLoop::main().addWatch(w->fd, POLLIN, [weakSelf, w, arm, schedule](short) {
        auto self = weakSelf.lock();
        if (!self || self->watcher_.get() != w) return;
        alignas(struct inotify_event) char buf[16384];
        bool changed = false, rearm = false;
        for (int reads = 0; reads < 64; ++reads) {
            ssize_t n = ::read(w->fd, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t off = 0; off < n;) {
                auto* ev = reinterpret_cast<struct inotify_event*>(buf + off);
                off += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
                std::string name = ev->len ? std::string(ev->name) : std::string();
                if (ev->mask & IN_Q_OVERFLOW) {
                    changed = rearm = true;
                    continue;
                }
                if (ev->wd == w->ancestorWatch) {
                    if (ev->mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                        rearm = true;
                    continue;
                }
                auto it = w->folders.find(ev->wd);
                if (it == w->folders.end()) continue;
                if (ev->mask & IN_IGNORED) {
                    // The folder itself was removed (or its watch dropped).
                    bool wasRoot = it->second == self->folder_;
                    w->folders.erase(it);
                    changed = true;
                    if (wasRoot) rearm = true;
                    continue;
                }
                if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                    changed = true;
                    if (it->second == self->folder_) rearm = true;
                    continue;
                }
                if (name.empty()) {  // the folder's own attributes (its permissions may have changed)
                    changed = true;
                    continue;
                }
                if (isHiddenName(name)) continue;
                if (ev->mask & IN_ISDIR) {
                    changed = true;
                    if (ev->mask & (IN_CREATE | IN_MOVED_TO)) rearm = true;  // watch the new subtree
                } else if (isMusicFileName(name)) {
                    changed = true;
                }
            }
        }
        if (rearm) {
            (*arm)();
            if (self->isAvailable()) changed = true;
        }
        if (changed) schedule();
    });
}

void MusicLibrary::endGeneratingLibraryChangeNotifications() {
    if (notifyCount_ == 0 || --notifyCount_ > 0) return;
    if (!watcher_) return;
    if (watcher_->loopWatch) RunLoop::main().removeWatch(watcher_->loopWatch);
    if (watcher_->timer) watcher_->timer->invalidate();
    if (watcher_->fd >= 0) ::close(watcher_->fd);
    watcher_ = nullptr;
}

bool MusicLibrary::changeNoticePending() const { return watcher_ && watcher_->timer && watcher_->timer->isValid(); }

}  // namespace kit
