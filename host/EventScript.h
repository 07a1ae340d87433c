// The events file of `kelmira render`: one command a line, '#' starts a comment.
//   wait MS | move X Y | press BUTTON | release BUTTON | key NAME [ctrl] | dblclick X Y | shot FILE.png
// BUTTON is left, right or middle; NAME is ESCAPE, F1 to F12, LEFT, RIGHT, UP, DOWN,
// RETURN, SPACE, a letter or a digit. Coordinates are client pixels of the plug-in area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Read by `kelmira render` and by the Windows test host, so it knows no desktop.
struct Event {
    enum class Kind { Wait, Move, Press, Release, Key, DoubleClick, Shot } kind;
    enum class Button { Left, Right, Middle };
    int line = 0;
    int x = 0, y = 0;       // Move, DoubleClick
    long waitMs = 0;        // Wait
    Button button = Button::Left;
    int virtualKey = 0;     // Key
    bool control = false;   // Key: held with Ctrl
    std::string file;       // Shot
};

// Parses a whole script; on the first bad line, false with a message naming the line.
bool parseEvents(const std::string& text, std::vector<Event>& events, std::string& error);

// A host's way of giving a script's input: each call runs the messages it causes.
class ScriptInput {
public:
    virtual void advance(uint64_t durationMs) = 0;
    virtual void moveTo(int x, int y) = 0;  // client pixels of the plug-in area
    virtual void press(Event::Button button) = 0;
    virtual void release(Event::Button button) = 0;
    virtual void key(int virtualKey, bool control) = 0;
    virtual bool shot(const std::string& path) = 0;  // false (having said why) when not written

protected:
    ~ScriptInput() = default;
};

// Plays the script in order: a double click is a move and two clicks of the left button.
// False when a picture could not be written.
bool playEvents(const std::vector<Event>& events, ScriptInput& player);

// The virtual-key code of a key name; 0 for a name that is none.
int virtualKeyNamed(const std::string& name);
