// Reading and playing the events file.
#include "host/EventScript.h"

#include "host/WholeNumber.h"
#include "platform/Win32.h"

#include <cctype>
#include <sstream>

namespace {

// Bounds that keep a script's numbers meaningful: an hour of virtual time per wait, and
// coordinates well beyond any screen (the desktop keeps the cursor on it).
constexpr int LongestWaitMs = 3600000;
constexpr int FarthestCoordinate = 100000;

std::string upper(std::string text) {
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Takes lower case only, and leaves result alone when the word is no button.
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
    int a = 0, b = 0;
    if (command == "wait") {
        if (arguments != 1 || !wholeNumber(words[1].c_str(), 0, LongestWaitMs, a))
            return "wait takes milliseconds, 0 to 3600000";
        event.kind = Event::Kind::Wait;
        event.waitMs = a;
    } else if (command == "move" || command == "dblclick") {
        if (arguments != 2 || !wholeNumber(words[1].c_str(), -FarthestCoordinate, FarthestCoordinate, a) ||
            !wholeNumber(words[2].c_str(), -FarthestCoordinate, FarthestCoordinate, b))
            return command + " takes two whole-number coordinates";
        // A double click carries its own place, so a script needs no move before it.
        event.kind = command == "move" ? Event::Kind::Move : Event::Kind::DoubleClick;
        event.x = a;
        event.y = b;
    } else if (command == "press" || command == "release") {
        if (arguments != 1 || !button(words[1], event.button)) return command + " takes left, right or middle";
        event.kind = command == "press" ? Event::Kind::Press : Event::Kind::Release;
    } else if (command == "key") {
        if (arguments < 1 || arguments > 2 || (arguments == 2 && words[2] != "ctrl")) return "key takes NAME [ctrl]";
        event.kind = Event::Kind::Key;
        event.virtualKey = virtualKeyNamed(words[1]);
        event.control = arguments == 2;
        // Zero is virtualKeyNamed's answer for a name it does not know. The half-filled event does
        // no harm, as parseEvents drops it when there is a problem.
        if (!event.virtualKey) return "unknown key name '" + words[1] + "'";
    } else if (command == "shot") {
        if (arguments != 1) return "shot takes one file name";
        event.kind = Event::Kind::Shot;
        // Words are split at white space, so a file name with a space counts as two arguments and
        // is refused.
        event.file = words[1];
    } else {
        return "unknown command '" + command + "'";
    }
    return "";
}

}  // namespace

int virtualKeyNamed(const std::string& name) {
    const std::string key = upper(name);
    // Windows gives letters and digits their upper-case character as key code, so "a" returns 'A',
    // 65.
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) return key[0];
    struct Named { const char* name; int code; };
    static const Named keys[] = {{"ESCAPE", VK_ESCAPE}, {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT}, {"UP", VK_UP},
                                 {"DOWN", VK_DOWN},     {"RETURN", VK_RETURN}, {"SPACE", VK_SPACE}};
    for (const Named& named : keys)
        if (key == named.name) return named.code;
    int function = 0;
    // The function key codes follow one another: "F5" reads 5 and gives VK_F1 + 4. "F13" is out of
    // range and falls through to 0, and a lone "F" was already taken as a letter above.
    if (key.size() >= 2 && key[0] == 'F' && wholeNumber(key.substr(1).c_str(), 1, 12, function))
        return VK_F1 + function - 1;
    return 0;
}

// Stops at the first bad line; the events before it stay in the vector, so the caller should go by
// the result.
bool parseEvents(const std::string& text, std::vector<Event>& events, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // A '#' starts a comment wherever it stands, even inside a file name. Without one, find
        // gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream wordsOf(line);
        std::vector<std::string> words;
        // Reading by words also drops the carriage return of files with Windows line endings.
        for (std::string word; wordsOf >> word;) words.push_back(word);
        // parseLine reads words[0] unchecked, so empty lines have to be left out here. They still
        // count in number, which keeps the reported line true to the file.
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

bool playEvents(const std::vector<Event>& events, ScriptInput& player) {
    bool written = true;
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Kind::Wait: player.advance(static_cast<uint64_t>(event.waitMs)); break;
        case Event::Kind::Move: player.moveTo(event.x, event.y); break;
        case Event::Kind::Press: player.press(event.button); break;
        case Event::Kind::Release: player.release(event.button); break;
        case Event::Kind::Key: player.key(event.virtualKey, event.control); break;
        // Becomes a move and two pairs of press and release, with no advance between them, so the
        // script's time stands still throughout.
        case Event::Kind::DoubleClick:
            player.moveTo(event.x, event.y);
            for (int click = 0; click < 2; ++click) {
                player.press(Event::Button::Left);
                player.release(Event::Button::Left);
            }
            break;
        // shot stands first in the condition so that it is called even after an earlier picture
        // failed; the other way round, && would skip the remaining pictures.
        case Event::Kind::Shot: written = player.shot(event.file) && written; break;
        }
    }
    return written;
}
