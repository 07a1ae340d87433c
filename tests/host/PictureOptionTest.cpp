// `--picture` of render and view: what it takes, and the program drawing the enhanced
// picture as the picture key turns it on.
#include "host/RenderCommand.h"
#include "host/ViewCommand.h"

#include "GalleryRender.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureOption, RenderAndViewTakeFaithfulOrEnhanced) {
    // mode is looked at only in rows with an empty error; in the others it merely fills the field.
    struct Case { const char* value; const char* error; PictureMode mode; };
    const Case cases[] = {
        {"enhanced", "", PictureMode::Enhanced},
        {"faithful", "", PictureMode::Faithful},
        {"Enhanced", "--picture takes faithful or enhanced", PictureMode::Faithful},
        {"", "--picture takes faithful or enhanced", PictureMode::Faithful},
        {"1", "--picture takes faithful or enhanced", PictureMode::Faithful},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const char* renderArguments[] = {"page.html", "--out", "f.png", "--picture", c.value};
        RenderOptions render;
        std::string error;
        // !*c.error is true for an empty message, so a row without one expects the parse to
        // succeed. The same expression serves the checks below.
        EXPECT_EQ(parseRenderArguments(5, renderArguments, render, error), !*c.error);
        EXPECT_EQ(error, c.error);
        const char* viewArguments[] = {"page.html", "--picture", c.value};
        ViewOptions view;
        std::string viewError;
        EXPECT_EQ(parseViewArguments(3, viewArguments, view, viewError), !*c.error);
        EXPECT_EQ(viewError, c.error);
        // A refused value must leave the option unset. This is an assertion because the optional
        // is dereferenced next.
        ASSERT_EQ(render.picture.has_value(), !*c.error);
        ASSERT_EQ(view.page.picture.has_value(), !*c.error);
        if (!*c.error) {
            EXPECT_EQ(*render.picture, c.mode);
            EXPECT_EQ(*view.page.picture, c.mode);
        }
    }
    RenderOptions render;
    std::string error;
    const char* none[] = {"page.html", "--out", "f.png"};
    ASSERT_TRUE(parseRenderArguments(3, none, render, error));
    EXPECT_FALSE(render.picture.has_value());  // the plug-in is asked for nothing
}

class PictureRender : public GalleryRender {
protected:
    // Runs once before the first test of this suite, so the tests share one gallery. The inherited
    // TearDownTestSuite removes it.
    static void SetUpTestSuite() { makeGallery("picture"); }
};

// The faithful picture is the default; the enhanced one differs from it, moving and at
// rest, and is what the P key turns to.
TEST_F(PictureRender, EnhancedIsAskedForOrTurnedToByTheKey) {
    // The shorter wait catches the picture while it still moves, the longer one when it has come
    // to rest.
    for (const char* rest : {"wait 300\n", "wait 1200\n"}) {
        SCOPED_TRACE(rest);
        const std::string faithful = frame(rest, "");
        // A failed render returns an empty string, and two failures would compare as equal, so the
        // picture is checked before it is compared.
        ASSERT_FALSE(faithful.empty()) << err;
        EXPECT_EQ(frame(rest, "--picture faithful"), faithful) << err;
        const std::string enhanced = frame(rest, "--picture enhanced");
        ASSERT_FALSE(enhanced.empty()) << err;
        EXPECT_NE(enhanced, faithful);
    }
    // Both scripts wait 2400 ms in total, with the same break in the middle, so the key press is
    // the only difference in what is played.
    EXPECT_EQ(frame("wait 1200\nkey P\nwait 1200\n", ""), frame("wait 1200\nwait 1200\n", "--picture enhanced")) << err;
}

TEST_F(PictureRender, APluginWithoutPicturesCannotDrawOne) {
    int status = -1;
    // The space at the end is needed: frame puts the program's name directly after the environment
    // text, and without it the shell would read both as one assignment.
    frame("wait 100\n", "--picture enhanced", &status, "KELMIRA_MODULE='" TEST_PLUGIN "' ");
    EXPECT_EQ(status, 4);
    EXPECT_EQ(err, "kelmira: the plug-in cannot draw the enhanced picture: it takes none\n");
}

}  // namespace
