/*
 * Reads a tour script into steps and plays them against the running app. parseTour splits each
 * line into words and checks their number and some of their values, so that runTour can index a
 * step's arguments without testing them again; steps built any other way must keep to the same
 * counts. runTour drives the interface through one Driver, lets time pass through the caller's
 * wait function, and stops at the first step that fails, answering with its line number. Labels,
 * texts and keys can only be checked there, against what is on the screen.
 */
#include "app/Tour.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <typeinfo>

#include <cxxabi.h>
#include <nlohmann/json.hpp>
#include <memory>

#include "kit/core/Application.h"
#include "kit/core/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Driver.h"
#include "kit/ui/Window.h"
#include "protocol/ProtocolSettings.h"

namespace lirvo::app {
namespace {

// Words of a line; a double-quoted word may hold spaces.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    in >> std::ws;
    while (in.peek() != EOF) {
        std::string w;
        // A quoted word keeps its opening quote and loses the closing one: the line tap "Play all"
        // gives the words tap and "Play all. That leading mark is how runTour later tells a shown
        // text from a label. Without a closing quote the word runs to the end of the line.
        if (in.peek() == '"') {
            in.get();
            std::getline(in, w, '"');
            out.push_back("\"" + w);
        } else {
            in >> w;
            out.push_back(w);
        }
        in >> std::ws;
    }
    return out;
}

bool number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The whole word must be a number: "12" passes, while "12px" leaves end at the p and fails.
    // The empty word needs its own test, since strtod stops at once on its terminator.
    return !s.empty() && end && *end == '\0';
}

// How many arguments each command takes (-1: one or more).
int arity(const std::string& c) {
    if (c == "background" || c == "foreground") return 0;
    if (c == "type" || c == "tap") return -1;
    if (c == "drag" || c == "fling") return 4;
    if (c == "key" || c == "turn" || c == "wait" || c == "shot") return 1;
    // The other negative codes: -3 takes any count, even none, -4 needs two or more, and -2 marks
    // an unknown command. parseTour decodes them, so a new command needs its count here as well as
    // a branch in runTour.
    if (c == "switches") return -3;
    if (c == "until") return -4;
    return -2;
}

// "name=value" words as the service's switch object.
bool switchObject(const std::vector<std::string>& words, nlohmann::json& out) {
    out = nlohmann::json::object();
    for (const auto& w : words) {
        // The first equals sign splits the word, so a=b=c sets a to "b=c". A name is required, a
        // value is not: "a=" gives an empty string.
        const auto eq = w.find('=');
        if (eq == std::string::npos || eq == 0) return false;
        const std::string name = w.substr(0, eq), value = w.substr(eq + 1);
        double n = 0;
        // The text picks the JSON type: on=true becomes a boolean, n=3 the integer 3, and n=2.5
        // stays the string "2.5" because it is not whole.
        if (value == "true" || value == "false") out[name] = value == "true";
        else if (number(value, n) && n == double(int64_t(n))) out[name] = int64_t(n);
        else out[name] = value;
    }
    return true;
}

// Posts the switches to the service the app speaks to; false unless it answered 200.
bool postSwitches(const nlohmann::json& switches) {
    kit::HttpRequest req(ProtocolSettings::rootAddress() + "xml/switches");
    req.method = "POST";
    req.headers.set("Content-Type", "application/json");
    req.body = switches.dump();
    req.timeout = 30;
    int status = 0;
    bool done = false;
    kit::HttpCallbacks cb;
    // The callbacks write to locals of this function by reference, so they must not run once it
    // has returned. That is why the task is cancelled below before the result is given.
    cb.onResponse = [&](const kit::HttpResponseHead& h) { status = h.status; };
    cb.onFinish = [&] { done = true; };
    cb.onFail = [&](const kit::HttpError&) { done = true; };
    auto task = kit::HttpTask::start(req, cb);
    // The reply arrives through the main loop, so the loop is run here instead of blocking. Its
    // limit of 60 s is longer than the request's own 30 s, which leaves time for the request to
    // report its failure first.
    kit::RunLoop::main().runUntil([&] { return done; }, 60.0);
    task->cancel();
    return done && status == 200;
}

// Names that stay inside the shots folder.
bool safeShotName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    // With no slash among the allowed characters and no ".." in the name, shotsDir / name cannot
    // lead out of the folder. The cast matters because isalnum is undefined for negative char
    // values.
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.')) return false;
    return name.find("..") == std::string::npos;
}

// Whether a finger at the view's centre lands on it (or on one inside it, or on the ancestor
// that takes touches for it); `hit` is what it lands on.
bool reaches(const kit::ViewPtr& view, const kit::View*& hit) {
    // Layout comes first, since the centre is computed from the view's current bounds and
    // position.
    kit::Display::shared().layoutPass();
    kit::Window* own = view->window();
    if (!own || own->isHidden()) return false;
    // The point goes from the view to its window and on to device space, the one space all windows
    // share; each window below turns it back into its own coordinates.
    const kit::Point p = own->toDeviceSpace(view->convertPointTo(view->bounds().center(), nullptr));
    for (auto& w : kit::Display::shared().windowsFrontToBack()) {
        // The frontmost window with a hit decides, so a view behind it is not reached. A window
        // that answers null lets the point through to the next one, and if none is hit, `hit`
        // stays as the caller set it.
        if (w->isHidden()) continue;
        if (const kit::View* h = w->hitTest(w->fromDeviceSpace(p), nullptr)) {
            hit = h;
            return h->isDescendantOf(view.get()) || view->isDescendantOf(h);
        }
    }
    return false;
}

// A view as a tester names it: its label, else its text, else its kind.
std::string describe(const kit::View* v) {
    if (!v) return "nothing";
    if (!v->accessibilityLabel().empty()) return v->accessibilityLabel();
    if (!v->visibleText().empty()) return "\"" + v->visibleText() + "\"";
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer that the caller owns, hence free as the deleter. If
    // it fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*v).name(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && name ? name.get() : typeid(*v).name();
}

}  // namespace

ParsedTour parseTour(const std::string& text) {
    ParsedTour out;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in an error matches the script as
        // an editor shows it.
        ++n;
        // A line with a quote anywhere is left whole, so that tap "Song #1" keeps its text. Such a
        // line therefore cannot end in a comment: the words after # would become arguments.
        if (auto hash = line.find('#'); hash != std::string::npos && line.find('"') == std::string::npos)
            line.erase(hash);
        auto w = words(line);
        if (w.empty()) continue;
        TourStep step{n, w.front(), std::vector<std::string>(w.begin() + 1, w.end())};
        const int want = arity(step.command);
        const int got = int(step.args.size());
        bool ok = want == -2   ? false
                  : want == -3 ? true
                  : want == -1 ? got >= 1
                  : want == -4 ? got >= 2
                               : got == want;
        if (ok && step.command == "shot") ok = safeShotName(step.args[0]);
        if (ok && step.command == "switches") {
            // The object is built only to learn whether the words parse; runTour builds it again
            // when it posts.
            nlohmann::json unused;
            ok = switchObject(step.args, unused);
        }
        if (ok && (step.command == "wait" || step.command == "until")) {
            double s = 0;
            // The range test also turns away "nan" and "inf", which strtod reads as numbers. The
            // limit is 600 seconds for one step.
            ok = number(step.args[0], s) && s >= 0 && s <= 600;
        }
        if (!ok) {
            out.error = "tour line " + std::to_string(n) + ": not understood: " + line;
            // The steps read so far are dropped, so a script with a mistake yields no half tour to
            // run.
            out.steps.clear();
            return out;
        }
        out.steps.push_back(std::move(step));
    }
    return out;
}

std::string runTour(const std::vector<TourStep>& steps, const std::string& shotsDir,
                    const std::function<void(double)>& wait) {
    kit::ui::Driver driver;
    std::error_code ec;
    // A failure here is not reported at once; it shows at the first shot, which then cannot be
    // written.
    std::filesystem::create_directories(shotsDir, ec);
    for (const auto& s : steps) {
        const std::string where = "tour line " + std::to_string(s.line) + ": ";
        const auto& a = s.args;
        double x = 0, y = 0, x2 = 0, y2 = 0;
        if (s.command == "tap") {
            bool done = false;
            // Two plain numbers are a place on the screen. A quoted number is a text, because its
            // leading quote makes number() fail: tap "10" looks for a view showing 10.
            if (a.size() == 2 && number(a[0], x) && number(a[1], y)) {
                driver.tapScreen({x, y});
                done = true;
            } else {
                const bool byText = a.front().rfind("\"", 0) == 0;
                auto view = byText ? driver.findText(a.front().substr(1)) : driver.find(a.front());
                // A finger can only press what it reaches: a view under another one is not
                // tapped, and the step fails rather than tapping whatever lies on top.
                const kit::View* hit = nullptr;
                if (!view) return where + "nothing to tap for " + a.front();
                if (!reaches(view, hit)) return where + a.front() + " is covered by " + describe(hit);
                done = driver.tap(view);
            }
            if (!done) return where + "nothing to tap for " + a.front();
        } else if (s.command == "drag" || s.command == "fling") {
            if (!number(a[0], x) || !number(a[1], y) || !number(a[2], x2) || !number(a[3], y2))
                return where + s.command + " takes four numbers";
            auto& d = kit::Display::shared();
            if (s.command == "drag") driver.drag(d.screenToWindow({x, y}), d.screenToWindow({x2, y2}));
            else driver.fling(d.screenToWindow({x, y}), d.screenToWindow({x2, y2}));
        } else if (s.command == "type") {
            std::string text;
            // The words are joined by single spaces, so runs of spaces survive only inside quotes:
            // type "a  b" c types a, two spaces, b, one space, c.
            for (auto& w : a) text += (text.empty() ? "" : " ") + (w.rfind("\"", 0) == 0 ? w.substr(1) : w);
            if (!driver.type(text)) return where + "nothing takes typing";
        } else if (s.command == "key") {
            const std::string& k = a[0];
            if (k == "return") driver.pressReturn();
            else if (k == "backspace") driver.backspace();
            else if (k == "play") kit::Application::shared().sendRemoteControlEvent(103);
            else if (k == "next") kit::Application::shared().sendRemoteControlEvent(104);
            else if (k == "previous") kit::Application::shared().sendRemoteControlEvent(105);
            else return where + "unknown key " + k;
            driver.settle();
        } else if (s.command == "turn") {
            // Anything but the two names goes through atoi, which gives 0 for a word; the check
            // below then decides on the number.
            int o = a[0] == "portrait" ? kit::orientation::Portrait
                    : a[0] == "landscape" ? kit::orientation::LandscapeRight
                                          : std::atoi(a[0].c_str());
            if (!kit::orientation::isValid(o)) return where + "turn takes portrait, landscape or 1-4";
            driver.turn(o);
        } else if (s.command == "background") {
            kit::Application::shared().enterBackground();
            driver.settle();
        } else if (s.command == "foreground") {
            kit::Application::shared().enterForeground();
            driver.settle();
        } else if (s.command == "wait") {
            number(a[0], x);
            wait(x);
            driver.settle();
        } else if (s.command == "until") {
            // Polled in short waits, so the step goes on as soon as one of the texts shows.
            constexpr double kPoll = 0.1;
            // The result is not tested because parseTour has already accepted this word as a
            // number from 0 to 600.
            number(a[0], x);
            auto shows = [&] {
                for (size_t i = 1; i < a.size(); ++i)
                    if (driver.findText(a[i].rfind("\"", 0) == 0 ? a[i].substr(1) : a[i])) return true;
                return false;
            };
            // The screen is looked at before the first wait, so a text already there costs no time
            // and "until 0" is a single look. The limit is tested between polls: with 0.25 the
            // looks come at about 0, 0.1, 0.2 and 0.3 s, and the last one fails the step.
            for (double waited = 0; !shows(); waited += kPoll) {
                if (waited >= x) return where + "none of its texts showed within " + a[0] + " s";
                wait(kPoll);
            }
        } else if (s.command == "switches") {
            nlohmann::json j;
            switchObject(a, j);
            if (!postSwitches(j)) return where + "the service did not take the switches";
            driver.settle();
        } else if (s.command == "shot") {
            // Settling first lets what the previous steps set going finish, so the picture does
            // not catch it halfway.
            driver.settle();
            const std::string path = (std::filesystem::path(shotsDir) / (a[0] + ".png")).string();
            if (!driver.screenshot(path)) return where + "cannot write " + path;
        }
    }
    return {};
}

}  // namespace lirvo::app
