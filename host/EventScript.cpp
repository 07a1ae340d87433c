// Reading and playing the events file.
#include "host/EventScript.h"

#include "platform/Win32.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

// Bounds that keep a script's numbers meaningful: an hour of virtual time per wait, and
// coordinates well beyond any screen (the desktop keeps the cursor on it).
constexpr long LongestWaitMs = 3600000;
constexpr long FarthestCoordinate = 100000;

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool number(const std::string& word, long low, long high, long& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(word.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool button(const std::string& word, Event::Button& result) {
    if (word == "left") result = Event::Button::Left;
    else if (word == "right") result = Event::Button::Right;
    else if (word == "middle") result = Event::Button::Middle;
    else return false;
    return true;
}

// Reads one command's words into an event; returns the problem, empty when there is none.
std::string parseLine(const std::vector<std::string>& words, Event& event) {
    const std::string& command = words[0];
    const size_t arguments = words.size() - 1;
    long a = 0, b = 0;
    if (command == "wait") {
        if (arguments != 1 || !number(words[1], 0, LongestWaitMs, a)) return "wait takes milliseconds, 0 to 3600000";
        event.kind = Event::Kind::Wait;
        event.waitMs = a;
    } else if (command == "move" || command == "dblclick") {
        if (arguments != 2 || !number(words[1], -FarthestCoordinate, FarthestCoordinate, a) ||
            !number(words[2], -FarthestCoordinate, FarthestCoordinate, b))
            return command + " takes two whole-number coordinates";
        event.kind = command == "move" ? Event::Kind::Move : Event::Kind::DoubleClick;
        event.x = static_cast<int>(a);
        event.y = static_cast<int>(b);
    } else if (command == "press" || command == "release") {
        if (arguments != 1 || !button(words[1], event.button)) return command + " takes left, right or middle";
        event.kind = command == "press" ? Event::Kind::Press : Event::Kind::Release;
    } else if (command == "key") {
        if (arguments < 1 || arguments > 2 || (arguments == 2 && words[2] != "ctrl")) return "key takes NAME [ctrl]";
        event.kind = Event::Kind::Key;
        event.virtualKey = virtualKeyNamed(words[1]);
        event.control = arguments == 2;
        if (!event.virtualKey) return "unknown key name '" + words[1] + "'";
    } else if (command == "shot") {
        if (arguments != 1) return "shot takes one file name";
        event.kind = Event::Kind::Shot;
        event.file = words[1];
    } else {
        return "unknown command '" + command + "'";
    }
    return "";
}

}  // namespace

int virtualKeyNamed(const std::string& name) {
    const std::string key = upper(name);
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) return key[0];
    struct Named { const char* name; int code; };
    static const Named keys[] = {{"ESCAPE", VK_ESCAPE}, {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT}, {"UP", VK_UP},
                                 {"DOWN", VK_DOWN},     {"RETURN", VK_RETURN}, {"SPACE", VK_SPACE}};
    for (const Named& named : keys)
        if (key == named.name) return named.code;
    long function = 0;
    if (key.size() >= 2 && key[0] == 'F' && number(key.substr(1), 1, 12, function))
        return VK_F1 + static_cast<int>(function) - 1;
    return 0;
}

bool parseEvents(const std::string& text, std::vector<Event>& events, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream wordsOf(line);
        std::vector<std::string> words;
        for (std::string word; wordsOf >> word;) words.push_back(word);
        if (words.empty()) continue;
        Event event = {};
        event.line = number;
        const std::string problem = parseLine(words, event);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
        events.push_back(event);
    }
    return true;
}

bool playEvents(const std::vector<Event>& events, EventPlayer& player) {
    bool written = true;
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Kind::Wait: player.advance(static_cast<uint64_t>(event.waitMs)); break;
        case Event::Kind::Move: player.moveTo(event.x, event.y); break;
        case Event::Kind::Press: player.press(event.button); break;
        case Event::Kind::Release: player.release(event.button); break;
        case Event::Kind::Key: player.key(event.virtualKey, event.control); break;
        case Event::Kind::DoubleClick:
            player.moveTo(event.x, event.y);
            for (int click = 0; click < 2; ++click) {
                player.press(Event::Button::Left);
                player.release(Event::Button::Left);
            }
            break;
        case Event::Kind::Shot: written = player.shot(event.file) && written; break;
        }
    }
    return written;
}
