// Checking one scene: the page run with a driver that hands the plug-in a scene check,
// delivers what each step of its walk asks for, and turns the findings into problems.
#include "host/CheckRun.h"

#include "host/Browser.h"
#include "host/ConsoleCapture.h"
#include "host/RenderCommand.h"
#include "host/Url.h"
#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"
#include "plugin/SceneCheck.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace {

// The walk takes a step per entry, and a scene holds at most 65536; more steps than
// this are a plug-in that does not finish.
constexpr int StepLimit = 1 << 17;
const std::string FetchErrorEnd = "]: FETCH ERROR";

void say(const std::string& line) { std::fprintf(stderr, "kelmira check: %s\n", line.c_str()); }

// The viewer's boxes are findings already; this desktop only answers them.
class QuietBackend final : public HeadlessBackend {
public:
    int messageBox(HWND, const char*, const char*, UINT) override { return IDOK; }
};

const char* kindName(int32_t kind) {
    switch (kind) {
    case SceneMessage: return "message";
    case SceneUnfetched: return "missing";
    case SceneUnreadable: return "unreadable";
    case SceneEmpty: return "empty";
    case SceneHidden: return "hidden";
    default: return "message";
    }
}

bool isRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

class CheckDriver final : public PageDriver {
public:
    explicit CheckDriver(SceneReport& report) : m_report(report) {
        m_check.context = this;
        m_check.found = [](void* context, const SceneFinding* finding) {
            static_cast<CheckDriver*>(context)->found(*finding);
        };
    }

    int prepare(Browser& browser, const RECT&, const Url& pageUrl) override {
        m_page = pageUrl;
        m_report.page = pageUrl.text;
        browser.setFetchFailureListener([this](const std::string& reference, const std::string& reason) {
            m_failures[reference] = reason;
            // Before the walk only the tag's own file is fetched.
            if (!m_driven && m_browser) {
                m_sourceFailure = reason;
                m_sceneNamed = m_browser->source();
            }
        });
        return 0;
    }

    int created(Browser& browser) override {
        m_browser = &browser;
        m_delivered = &browser.deliveredFiles();
        if (browser.setPluginSceneCheck(&m_check)) return 0;
        m_browser = nullptr;  // no scene will be looked at
        m_delivered = &m_deliveredAtEnd;
        say("the plug-in module cannot check scenes: it takes no scene check");
        return RenderPluginFailed;
    }

    // The configured files first, then one step at a time with the files each step asks for.
    int drive(Browser& browser, HWND area) override {
        m_driven = true;
        m_report.scene = browser.source();
        browser.deliverPending();
        for (int step = 0; !m_check.finished && step < StepLimit; ++step) {
            // A step loads a model (its loader prints its troubles) or decodes its images (the
            // JPEG decoder warns): what they say belongs with what the step found about it,
            // else with the entry's line.
            m_lastPlace = {};
            ConsoleCapture loader(stdout), decoder(stderr);
            const bool stepped = browser.pluginSceneCheckStep(&m_check);
            if (m_lastPlace.file.empty()) m_lastPlace = {shownFile(""), m_check.entryLine};
            said(loader.finish(), "the loader says: ", m_lastPlace);
            said(decoder.finish(), "the JPEG decoder says: ", m_lastPlace);
            if (!stepped || !IsWindow(area)) break;
            browser.deliverPending();
        }
        // What the module prints at its end still names these files.
        m_deliveredAtEnd = browser.deliveredFiles();
        m_delivered = &m_deliveredAtEnd;
        return RenderDone;
    }

    struct Place {
        std::string file;
        int line = 0;
    };

    // What the module printed, as being about place. The arrival's fetch errors are said
    // better by the findings about the same files.
    void said(const std::vector<std::string>& lines, const std::string& who, const Place& place) {
        for (const std::string& line : lines)
            if (line.size() < FetchErrorEnd.size() ||
                line.compare(line.size() - FetchErrorEnd.size(), FetchErrorEnd.size(), FetchErrorEnd) != 0)
                add("loader", place.file, place.line, who + withNamesShown(line));
    }

    // What the run as a whole tells, once it has ended with status, and what the module
    // printed outside the steps.
    void conclude(int status, const std::vector<std::string>& printed) {
        const bool created = m_browser != nullptr;
        m_browser = nullptr;  // gone with the run
        m_delivered = &m_deliveredAtEnd;
        said(printed, "the module says: ", {shownFile(""), 0});
        m_report.entries = m_check.entries;
        m_report.pictures = static_cast<int>(m_images.size());
        m_report.links = static_cast<int>(m_links.size());
        if (!created) {  // the target, its page or the module failed before any scene: said on standard error
            m_report.status = status;
            return;
        }
        const std::string page = shownLocation(m_page.text);
        if (!m_driven && status == RenderBadTarget) {
            m_report.scene = m_sceneNamed;
            add("missing", page, 0, "the scene file " + shownLocation(m_sceneNamed) + " cannot be fetched (" +
                                        m_sourceFailure + "): the page shows no scene");
        } else if (!m_driven) {
            add("not-started", shownFile(""), 0, "the viewer cannot start this scene: the page shows no scene");
        } else if (!m_check.finished) {
            add("not-started", shownFile(""), 0, "the viewer stopped before every entry was looked at");
        }
    }

private:
    void found(const SceneFinding& finding) {
        if (m_report.scene.empty() && m_browser) m_report.scene = m_browser->source();
        const std::string file = shownFile(finding.file);
        if (finding.kind == SceneImage) {
            m_images.insert(shownFile(finding.reference));
            return;
        }
        if (finding.kind == SceneLink) {
            Url page;
            if (!resolveUrl(m_page.text, finding.reference, page)) return;
            m_links.insert(page.text);
            if (page.scheme == "file" && !isRegularFile(page.path))
                add("broken-link", file, finding.line,
                    "a picture's link opens " + shownLocation(page.text) + ", which does not exist");
            return;
        }
        std::string text = withNamesShown(finding.text);
        if (finding.kind == SceneUnfetched) {
            const auto failure = m_failures.find(finding.reference);
            text += " (" + (failure != m_failures.end() ? failure->second : std::string("it never came")) + ")";
        }
        add(kindName(finding.kind), file, finding.line, text);
    }

    void add(const std::string& kind, const std::string& file, int line, const std::string& message) {
        m_lastPlace = {file, line};
        const std::string key = kind + '\n' + file + '\n' + std::to_string(line) + '\n' + message;
        if (m_seen.insert(key).second) m_report.problems.push_back({kind, file, line, message});
    }

    // A local path the browser delivered, as the location it came from; the scene (or the
    // page) for none.
    std::string shownFile(const std::string& localPath) const {
        const auto found = m_delivered->find(localPath);
        if (found != m_delivered->end()) return shownLocation(found->second);
        return shownLocation(m_report.scene.empty() ? m_page.text : m_report.scene);
    }

    // The module speaks of the files it was given; a person knows them by where they came from.
    std::string withNamesShown(std::string text) const {
        for (const auto& [path, url] : *m_delivered) {
            const std::string shown = shownLocation(url);
            for (size_t at = 0; (at = text.find(path, at)) != std::string::npos; at += shown.size())
                text.replace(at, path.size(), shown);
        }
        return text;
    }

    SceneReport& m_report;
    SceneCheck m_check = {};
    Url m_page;
    Browser* m_browser = nullptr;  // while the plug-in runs
    // The files the plug-in was given: the browser's while it runs, then a copy.
    std::map<std::string, std::string> m_deliveredAtEnd;
    const std::map<std::string, std::string>* m_delivered = &m_deliveredAtEnd;
    bool m_driven = false;
    std::map<std::string, std::string> m_failures;  // fetches that failed: reference, reason
    std::string m_sourceFailure;
    std::string m_sceneNamed;
    std::set<std::string> m_seen;
    std::set<std::string> m_images, m_links;  // distinct: the same file serves many entries
    Place m_lastPlace;                        // of the last problem found
};

}  // namespace

std::string shownLocation(const std::string& url) {
    Url parsed;
    if (url.rfind("file:", 0) != 0 || !resolveUrl(url, url, parsed) || parsed.scheme != "file") return url;
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string() + "/";
    return !error && parsed.path.rfind(folder, 0) == 0 ? parsed.path.substr(folder.size()) : parsed.path;
}

SceneReport checkScene(const std::string& target, const std::string& modulePath) {
    SceneReport report;
    report.target = target;
    RenderOptions options;
    options.target = target;
    options.modulePath = modulePath;
    QuietBackend backend;
    desktop::setBackend(&backend);
    CheckDriver driver(report);
    // The module prints on standard output, where the report goes.
    ConsoleCapture console(stdout);
    const int status = runPage(options, driver);
    driver.conclude(status, console.finish());
    desktop::reset();
    desktop::setBackend(nullptr);
    return report;
}
