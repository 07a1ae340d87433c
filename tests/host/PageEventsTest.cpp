/*
 * Checks how the host reads pages, addresses and event scripts, using strings held in the tests.
 * HTML goes in and the attributes of the plug-in's tag come out; a base and a relative address
 * give one resolved URL; a script becomes a list of events, or an error that starts with the
 * number of the bad line. The tests call these functions directly and share no state, so their
 * order does not matter.
 */
#include "host/EventScript.h"
#include "host/Page.h"
#include "host/Url.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A tag matches by its type or by the ending of its source. The ending is compared without regard
// to case and without the query, so "a/Room.CFG?v=2" counts as cfg, while "room.cfg.png" in an img
// tag does not. Attribute names come out in lower case and values as written. When nothing
// matches, the attribute list stays empty.
TEST(Page, FindsTheFirstPluginTagAndKeepsAttributeOrder) {
    struct Case { const char* html; bool found; Attributes attributes; };
    const Case cases[] = {
        // Old tag soup: capitals, unquoted values, no closing tags.
        {"<HTML><BODY><P>Room<EMBED SRC=room.cfg WIDTH=320 HEIGHT=240 NAME=v>", true,
         {{"src", "room.cfg"}, {"width", "320"}, {"height", "240"}, {"name", "v"}}},
        // Another plug-in's tag first; then a match by type, whatever its source.
        {"<embed src=movie.mov width=1 height=2><embed height=9 type='application/x-kelmira' src=scene>", true,
         {{"height", "9"}, {"type", "application/x-kelmira"}, {"src", "scene"}}},
        {"<object data=\"a/Room.CFG?v=2\" width=\"400\" height=\"300\"></object>", true,
         {{"data", "a/Room.CFG?v=2"}, {"width", "400"}, {"height", "300"}}},
        {"<p>no plug-in here <img src=room.cfg.png></p>", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        PluginTag tag;
        ASSERT_EQ(findPluginTag(c.html, "application/x-Kelmira", "cfg", tag), c.found);
        EXPECT_EQ(tag.attributes, c.attributes);
    }
}

TEST(Page, SceneFilePageIsWrittenSourceWidthHeight) {
    PluginTag tag;
    // The written page is read back with findPluginTag, so this also fails if the two stop
    // agreeing on the form of the tag.
    ASSERT_TRUE(findPluginTag(scenePage("my%20room.cfg", 640, 480), "application/x-Kelmira", "cfg", tag));
    EXPECT_EQ(tag.attributes, (Attributes{{"src", "my%20room.cfg"}, {"width", "640"}, {"height", "480"}}));
}

TEST(Url, ResolvesAgainstThePageAndKeepsTheLastSegment) {
    Url url;
    ASSERT_TRUE(resolveUrl("file:///scenes/page.html", "models/wall one.jpg", url));
    // text keeps the escaped form for use as an address, while path is decoded for use as a file
    // name: the same space is %20 in one and a plain space in the other.
    EXPECT_EQ(url.text, "file:///scenes/models/wall%20one.jpg");
    EXPECT_EQ(url.path, "/scenes/models/wall one.jpg");
    EXPECT_EQ(lastPathSegment(url), "wall one.jpg");
    // The same Url object is used again, so the second result must replace the first one fully.
    // The ".." takes away "a/", and the query stays in the text.
    ASSERT_TRUE(resolveUrl("http://host/a/page.html", "../b/m.dat?x=1", url));
    EXPECT_EQ(url.text, "http://host/b/m.dat?x=1");
    EXPECT_EQ(url.scheme, "http");
    EXPECT_EQ(url.server, "host");
    EXPECT_FALSE(resolveUrl("file:///scenes/page.html", "a\nb", url));
}

TEST(Events, ReadsEveryCommand) {
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(parseEvents("# a script\n"
                            "wait 500\n"
                            "move 10 -20   # comment after\n"
                            "press right\n"
                            "release right\n"
                            "\n"
                            "key LEFT ctrl\n"
                            "key escape\n"
                            "key f12\n"
                            "key q\n"
                            "dblclick 5 6\n"
                            "shot out/one.png\n",
                            events, error))
        << error;
    // Twelve lines give ten events: the comment line and the empty line make none.
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].kind, Event::Kind::Wait);
    EXPECT_EQ(events[0].waitMs, 500);
    EXPECT_EQ(events[1].y, -20);
    EXPECT_EQ(events[1].line, 3);
    EXPECT_EQ(events[2].button, Event::Button::Right);
    EXPECT_EQ(events[3].kind, Event::Kind::Release);
    EXPECT_EQ(events[4].virtualKey, VK_LEFT);
    EXPECT_TRUE(events[4].control);
    EXPECT_EQ(events[5].virtualKey, VK_ESCAPE);
    EXPECT_EQ(events[6].virtualKey, VK_F12);
    // Letter keys have the code of their capital, so a small q in the script must come out as 'Q'.
    EXPECT_EQ(events[7].virtualKey, 'Q');
    EXPECT_EQ(events[8].kind, Event::Kind::DoubleClick);
    EXPECT_EQ(events[9].file, "out/one.png");
}

TEST(Events, RefusesBadLinesNamingThem) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"wait\n", "line 1: wait takes milliseconds"},
        {"wait 5\nwait -1\n", "line 2: wait takes"},
        {"wait 99999999999999999999\n", "line 1: wait takes"},
        {"move 1\n", "line 1: move takes two"},
        {"move 1 2x\n", "line 1: move takes two"},
        {"press thumb\n", "line 1: press takes left, right or middle"},
        {"key HOME\n", "line 1: unknown key name 'HOME'"},
        {"key LEFT shift\n", "line 1: key takes NAME [ctrl]"},
        {"shot\n", "line 1: shot takes one file name"},
        {"\n\njump 3\n", "line 3: unknown command 'jump'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Event> events;
        std::string error;
        EXPECT_FALSE(parseEvents(c.text, events, error));
        // Only the start is compared, so a row may give just the part of the message that matters
        // to it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
