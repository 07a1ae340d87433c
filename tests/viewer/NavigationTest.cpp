// Navigation: leaps once per press, the right-drag clamp and autoLevel rule, left-drag
// walking, and the arrow keys.
#include "viewer/Navigation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "camera/Projector3D.h"
#include "viewer/ViewerSettings.h"

namespace {

constexpr float DegreesPerRadian = 57.29578f;

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        navigation = NavigationState();
        viewerSettings = ViewerSettings();
    }
    // Degrees the forward axis has tilted up out of the horizontal plane.
    float tiltDegrees() {
        Vector3D right, up, forward;
        camera.getAxes(right, up, forward);
        return std::asin(forward.z) * DegreesPerRadian;
    }
    // Degrees the right axis has rolled up out of the horizontal plane.
    float swingDegrees() {
        Vector3D right, up, forward;
        camera.getAxes(right, up, forward);
        return std::asin(right.z) * DegreesPerRadian;
    }
    // Degrees the view has turned left about the up axis.
    float turnDegrees() {
        Vector3D right, up, forward;
        camera.getAxes(right, up, forward);
        return std::atan2(-forward.x, forward.y) * DegreesPerRadian;
    }
    // How far the viewpoint has moved along the forward axis.
    float forwardDistance() {
        Vector3D right, up, forward, origin;
        camera.getAxes(right, up, forward);
        camera.getOrigin(origin);
        return origin.x * forward.x + origin.y * forward.y + origin.z * forward.z;
    }
    MouseOutcome drag(unsigned buttons, int x, int y) { return navigateMouse(camera, x, y, buttons); }

    // The viewer's camera frame: right x, up z, forward y.
    Projector3D camera{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10.0f, 5.0f, 5.0f, nullptr};
};

TEST_F(NavigationTest, RightDragDownThirtyPixelsTiltsBySevenDegrees) {
    EXPECT_EQ(drag(RightButton, 100, 100).result, 0);  // anchors
    MouseOutcome outcome = drag(RightButton, 100, 130);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.invalidate);
    EXPECT_NEAR(tiltDegrees(), 7.0f, 1e-3);
    EXPECT_EQ(navigation.currentTilt, 7.0f);
    // Further down stays at the limit; back to the start levels the view.
    EXPECT_EQ(drag(RightButton, 100, 160).result, 0);
    drag(RightButton, 100, 100);
    EXPECT_NEAR(tiltDegrees(), 0.0f, 1e-3);
}

TEST_F(NavigationTest, AutoLevelTiltsOnlyOnceTheSwingIsBackToZero) {
    drag(RightButton, 0, 0);
    drag(RightButton, 10, 0);  // swing 5
    EXPECT_NEAR(swingDegrees(), -5.0f, 1e-3);
    EXPECT_EQ(drag(RightButton, 10, 20).result, 0);  // vertical: no tilt while swung
    EXPECT_NEAR(tiltDegrees(), 0.0f, 1e-3);
    drag(RightButton, 0, 20);  // back to level on the swing axis
    EXPECT_EQ(navigation.currentSwing, 0.0f);
    EXPECT_NEAR(tiltDegrees(), 0.0f, 1e-3);
    drag(RightButton, 0, 20);  // now the tilt follows
    EXPECT_NEAR(tiltDegrees(), 7.0f, 1e-3);
}

TEST_F(NavigationTest, WithoutAutoLevelTheDominantDirectionTurnsStepByStep) {
    viewerSettings.autoLevel = 0;
    drag(RightButton, 0, 0);
    drag(RightButton, 4, 30);  // tilt 15, unclamped; the anchor follows in y
    EXPECT_NEAR(tiltDegrees(), 15.0f, 1e-3);
    EXPECT_EQ(navigation.rightAnchor.y, 30);
    drag(RightButton, 40, 30);  // swing 20 from the anchor's x
    EXPECT_EQ(navigation.currentSwing, 20.0f);
    EXPECT_EQ(navigation.rightAnchor.x, 40);
}

TEST_F(NavigationTest, ReleasingTheRightButtonDropsItsAnchor) {
    drag(RightButton, 5, 5);
    MouseOutcome hover = drag(0, 5, 5);
    EXPECT_TRUE(hover.hover);
    EXPECT_FALSE(navigation.rightAnchor.present());
}

TEST_F(NavigationTest, LeftDragTurnsAndWalksByTheDistanceFromItsStart) {
    drag(LeftButton, 200, 200);
    for (int move = 1; move <= 3; ++move) {
        MouseOutcome outcome = drag(LeftButton, 300, 200);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_NEAR(turnDegrees(), -1.0f * move, 1e-3);
    }
    drag(LeftButton, 200, 190);  // 10 pixels up: 10 units forward at the default step
    EXPECT_NEAR(forwardDistance(), 10.0f, 1e-2);
    EXPECT_EQ(navigation.leftAnchor.x, 200);
}

TEST_F(NavigationTest, LeapsOncePerPress) {
    viewerSettings.useMouseButtonLeap = 1;
    viewerSettings.userLeap = 50.0f;
    EXPECT_EQ(drag(LeftButton, 0, 0).result, 1);
    EXPECT_EQ(drag(LeftButton, 10, 0).result, 0);
    EXPECT_EQ(drag(LeftButton, 20, 0).result, 0);
    EXPECT_NEAR(forwardDistance(), 50.0f, 1e-3);
    drag(0, 20, 0);
    drag(LeftButton, 20, 0);  // a new press leaps again
    EXPECT_NEAR(forwardDistance(), 100.0f, 1e-3);
    drag(RightButton, 20, 0);  // the right button leaps backwards
    EXPECT_NEAR(forwardDistance(), 50.0f, 1e-3);
    EXPECT_FALSE(drag(0, 20, 0).hover);  // nothing else happens in this mode
}

TEST_F(NavigationTest, MiddleButtonLeapsInEveryMode) {
    EXPECT_EQ(drag(MiddleButton, 0, 0).result, 1);
    EXPECT_EQ(drag(MiddleButton, 0, 0).result, 0);
    EXPECT_NEAR(forwardDistance(), 100.0f, 1e-3);
}

TEST_F(NavigationTest, ArrowKeysTurnTiltAndWalkByFixedSteps) {
    viewerSettings.accepted.kbXStep = 40.0f;  // has no effect on the steps
    EXPECT_EQ(navigateKey(camera, 37, false), KeyAction::Moved);
    EXPECT_NEAR(turnDegrees(), 3.0f, 1e-3);
    navigateKey(camera, 39, false);
    EXPECT_NEAR(turnDegrees(), 0.0f, 1e-3);
    navigateKey(camera, 38, false);
    EXPECT_NEAR(forwardDistance(), 10.0f, 1e-3);
    navigateKey(camera, 38, true);
    EXPECT_NEAR(tiltDegrees(), -2.0f, 1e-3);
    navigateKey(camera, 37, true);
    EXPECT_NEAR(swingDegrees(), -3.0f, 1e-2);
    EXPECT_EQ(navigateKey(camera, 27, false), KeyAction::Close);
    EXPECT_EQ(navigateKey(camera, 123, true), KeyAction::Close);
    EXPECT_EQ(navigateKey(camera, 'A', false), KeyAction::None);
}

}  // namespace
