// `--at` of render and view: what it takes, and the program drawing at a viewpoint what
// it draws after walking or turning there.
#include "host/RenderCommand.h"
#include "host/ViewCommand.h"

#include "GalleryRender.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewpointOption, RenderAndViewTakeFiveNumbers) {
    struct Case { const char* value; const char* error; };
    const Case cases[] = {
        {"10,-20.5,0,90,3", ""},
        {"1,2,3", "--at takes X,Y,Z,HEADING,TILT: five decimal numbers separated by commas"},
        {"", "--at takes X,Y,Z,HEADING,TILT: five decimal numbers separated by commas"},
        {"1,2,3,4,nan", "--at takes X,Y,Z,HEADING,TILT: five decimal numbers separated by commas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const char* renderArguments[] = {"page.html", "--out", "f.png", "--at", c.value};
        RenderOptions render;
        std::string error;
        EXPECT_EQ(parseRenderArguments(5, renderArguments, render, error), !*c.error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(render.viewpoint.has_value(), !*c.error);
        const char* viewArguments[] = {"page.html", "--at", c.value};
        ViewOptions view;
        error.clear();
        EXPECT_EQ(parseViewArguments(3, viewArguments, view, error), !*c.error);
        EXPECT_EQ(error, c.error);
        if (!*c.error) {
            EXPECT_EQ(viewpointText(*view.page.viewpoint), viewpointText(*render.viewpoint));
        }
    }
    RenderOptions render;
    std::string error;
    const char* missing[] = {"page.html", "--out", "f.png", "--at"};
    EXPECT_FALSE(parseRenderArguments(4, missing, render, error));
    EXPECT_EQ(error, "--at needs a value");
}

class ViewpointRender : public GalleryRender {
protected:
    static void SetUpTestSuite() { makeGallery("viewpoint"); }
};

// Every frame is of the view at rest, a second after the last move.
TEST_F(ViewpointRender, DrawsAtTheViewpointWhatWalkingOrTurningThereDraws) {
    const std::string still = frame("wait 1200\nwait 1200\n");
    ASSERT_FALSE(still.empty()) << err;
    EXPECT_EQ(frame("wait 1200\nwait 1200\n", "--at 0,0,0,0,0"), still) << err;
    struct Case { const char* key; const char* at; };
    for (const Case& c : {Case{"UP", "0,10,0,0,0"}, Case{"LEFT", "0,0,0,3,0"}, Case{"DOWN ctrl", "0,0,0,0,2"}}) {
        SCOPED_TRACE(c.key);
        const std::string moved = frame(std::string("wait 1200\nkey ") + c.key + "\nwait 1200\n");
        ASSERT_FALSE(moved.empty()) << err;
        EXPECT_NE(moved, still);
        EXPECT_EQ(frame("wait 1200\nwait 1200\n", std::string("--at ") + c.at), moved) << err;
    }
}

// Far outside the scene there is nothing to draw, and nothing goes wrong; a plug-in that
// takes no viewpoint cannot start at one.
TEST_F(ViewpointRender, FarAwayIsEmptyAndAPluginWithoutViewpointsFails) {
    int status = -1;
    EXPECT_FALSE(frame("wait 100\n", "--at 3e38,-3e38,3e38,1e30,-90", &status).empty());
    EXPECT_EQ(status, 0) << err;
    frame("wait 100\n", "--at 0,0,0,0,0", &status, "KELMIRA_MODULE='" TEST_PLUGIN "' ");
    EXPECT_EQ(status, 4);
    EXPECT_EQ(err, "kelmira: the plug-in could not start at the viewpoint: it takes none\n");
}

}  // namespace
