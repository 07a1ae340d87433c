// Writing the check's report.
#include "host/CheckReport.h"

namespace {

// Only 1 takes the singular: "1 entry", but "0 entries" and "2 entries".
std::string count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// A JSON string: quotes, backslashes and control characters escaped, and every byte that
// is not part of well-formed UTF-8 replaced, since file names and texts come from the site.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // No step in the loop header: a single byte advances i by one at the bottom, a multi-byte
    // sequence by its own length.
    for (size_t i = 0; i < text.size();) {
        // Read as unsigned, or bytes from 0x80 up could be negative and be escaped as control
        // characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The length of the sequence c starts, and the least value it may encode.
            const size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            // Keeps the lead byte's payload bits; each following byte adds six. 0xC3 0xA9 starts
            // as 3 and becomes (3 << 6) | 0x29 = 0xE9.
            uint32_t value = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
            size_t k = 1;
            for (; length && k < length && i + k < text.size(); ++k) {
                const unsigned char next = static_cast<unsigned char>(text[i + k]);
                // Stopping early leaves k below length, as does running into the end of the text,
                // and the sequence is then refused.
                if ((next & 0xC0) != 0x80) break;
                value = (value << 6) | (next & 0x3F);
            }
            // Refuses values written longer than needed: 0xE0 0x80 0xAF decodes to 0x2F, below the
            // 0x800 that three bytes must reach.
            const uint32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
            const bool wellFormed = length && k == length && value >= least && value <= 0x10FFFF &&
                                    !(value >= 0xD800 && value <= 0xDFFF);
            out += wellFormed ? text.substr(i, length) : "\\ufffd";
            i += wellFormed ? length : 1;
            continue;
        }
        ++i;
    }
    return out + "\"";
}

}  // namespace

std::string reportText(const std::vector<SceneReport>& scenes) {
    std::string text;
    size_t problems = 0, broken = 0, checked = 0, entries = 0, pictures = 0, links = 0;
    for (const SceneReport& scene : scenes) {
        // Targets that were not checked add nothing to the totals or the problem lines; they
        // appear only in the closing "not checked" count.
        if (scene.status != 0) continue;
        ++checked;
        // Adds 1 for a scene with at least one problem, however many it has.
        broken += !scene.problems.empty();
        problems += scene.problems.size();
        entries += scene.entries;
        pictures += scene.pictures;
        links += scene.links;
        for (const CheckProblem& problem : scene.problems)
            text += problem.file + (problem.line ? ":" + std::to_string(problem.line) : "") + ": " + problem.message +
                    "\n";
    }
    // Reads "3 problems in 2 of 5 scenes", or "no problems in 5 scenes"; both count checked scenes
    // only.
    text += "kelmira check: " + (problems ? count(problems, "problem", "problems") + " in " + std::to_string(broken) +
                                                " of " + count(checked, "scene", "scenes")
                                          : "no problems in " + count(checked, "scene", "scenes"));
    text += " (" + count(entries, "entry", "entries") + ", " + count(pictures, "picture", "pictures") + " and " +
            count(links, "link", "links") + " looked at)";
    if (checked < scenes.size()) text += "; " + count(scenes.size() - checked, "target", "targets") + " not checked";
    return text + "\n";
}

std::string reportJson(const std::vector<SceneReport>& scenes, int status) {
    // Both arrays are filled in one pass, and each problem repeats its scene's page so that a
    // reader can match the two.
    std::string list, problems;
    for (const SceneReport& scene : scenes) {
        if (!list.empty()) list += ",\n    ";
        list += "{\"target\": " + jsonString(scene.target) + ", \"page\": " + jsonString(scene.page) +
                ", \"scene\": " + jsonString(scene.scene) + ", \"checked\": " + (scene.status ? "false" : "true") +
                ", \"entries\": " + std::to_string(scene.entries) + ", \"pictures\": " + std::to_string(scene.pictures) +
                ", \"links\": " + std::to_string(scene.links) + ", \"problems\": " +
                std::to_string(scene.problems.size()) + "}";
        // Runs for unchecked scenes too, so problems noted before such a run ended are listed here
        // although reportText leaves them out.
        for (const CheckProblem& problem : scene.problems) {
            if (!problems.empty()) problems += ",\n    ";
            problems += "{\"page\": " + jsonString(scene.page) + ", \"kind\": " + jsonString(problem.kind) +
                        ", \"file\": " + jsonString(problem.file) +
                        ", \"line\": " + (problem.line ? std::to_string(problem.line) : "null") +
                        ", \"message\": " + jsonString(problem.message) + "}";
        }
    }
    // An empty list is written as [] on one line, and the comma is put before each later item, so
    // none trails.
    return "{\"status\": " + std::to_string(status) + ",\n  \"scenes\": [" + (list.empty() ? "" : "\n    " + list + "\n  ") +
           "],\n  \"problems\": [" + (problems.empty() ? "" : "\n    " + problems + "\n  ") + "]}\n";
}
