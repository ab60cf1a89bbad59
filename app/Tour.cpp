#include "app/Tour.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "kit/core/Application.h"
#include "kit/ui/Driver.h"
#include "kit/ui/Window.h"

namespace lirvo::app {
namespace {

// Words of a line; a double-quoted word may hold spaces.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    in >> std::ws;
    while (in.peek() != EOF) {
        std::string w;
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
    return !s.empty() && end && *end == '\0';
}

// How many arguments each command takes (-1: one or more).
int arity(const std::string& c) {
    if (c == "background" || c == "foreground") return 0;
    if (c == "type" || c == "tap") return -1;
    if (c == "drag" || c == "fling") return 4;
    if (c == "key" || c == "turn" || c == "wait" || c == "shot") return 1;
    return -2;
}

// Names that stay inside the shots folder.
bool safeShotName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.')) return false;
    return name.find("..") == std::string::npos;
}

}  // namespace

ParsedTour parseTour(const std::string& text) {
    ParsedTour out;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (auto hash = line.find('#'); hash != std::string::npos && line.find('"') == std::string::npos)
            line.erase(hash);
        auto w = words(line);
        if (w.empty()) continue;
        TourStep step{n, w.front(), std::vector<std::string>(w.begin() + 1, w.end())};
        const int want = arity(step.command);
        const int got = int(step.args.size());
        bool ok = want == -2 ? false : want == -1 ? got >= 1 : got == want;
        if (ok && step.command == "shot") ok = safeShotName(step.args[0]);
        if (ok && step.command == "wait") {
            double s = 0;
            ok = number(step.args[0], s) && s >= 0 && s <= 600;
        }
        if (!ok) {
            out.error = "tour line " + std::to_string(n) + ": not understood: " + line;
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
    std::filesystem::create_directories(shotsDir, ec);
    for (const auto& s : steps) {
        const std::string where = "tour line " + std::to_string(s.line) + ": ";
        const auto& a = s.args;
        double x = 0, y = 0, x2 = 0, y2 = 0;
        if (s.command == "tap") {
            bool done = false;
            if (a.size() == 2 && number(a[0], x) && number(a[1], y)) {
                driver.tapScreen({x, y});
                done = true;
            } else if (a.front().rfind("\"", 0) == 0) {
                done = driver.tapText(a.front().substr(1));
            } else {
                done = driver.tap(a.front());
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
        } else if (s.command == "shot") {
            driver.settle();
            const std::string path = (std::filesystem::path(shotsDir) / (a[0] + ".png")).string();
            if (!driver.screenshot(path)) return where + "cannot write " + path;
        }
    }
    return {};
}

}  // namespace lirvo::app
