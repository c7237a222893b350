/*
 * Checks how ScaleManager turns a window size into a scale and offset for its content, and a scale
 * range and display height into size limits. Every test uses a 400 by 200 design, so the expected
 * numbers follow from the ratio 2:1. Sizes are handed in directly through fitContentTo, or come
 * from a watched component being resized.
 */
#include <toolkit/ScaleManager.h>

#include <gtest/gtest.h>

using Quorvel::Brisk::ScaleManager;

namespace
{
// An area of w by h, with the scale and the offset in pixels that the content's transform should
// then have.
struct FitCase
{
    int w, h;
    float scaleX, scaleY;
    float dx, dy;
};
} // namespace

TEST(ScaleManager, FitsTheContentToTheArea)
{
    // At 800 x 380 the height limits the scale to 380 / 200 = 1.9; the content is 760 wide and the
    // spare 40 is split into 20 a side. At 800 x 420 the height is stretched to 2.1 instead, while
    // at 800 x 600 the scale stays 2 and the spare 200 is halved.
    const FitCase cases[] = {
        {800, 400, 2.0f, 2.0f, 0.0f, 0.0f},
        {800, 380, 1.9f, 1.9f, 20.0f, 0.0f},
        {800, 420, 2.0f, 2.1f, 0.0f, 0.0f},
        {800, 600, 2.0f, 2.0f, 0.0f, 100.0f},
    };
    for (const auto& c : cases)
    {
        ScaleManager manager;
        manager.setDesignSize(400, 200);
        juce::Component content;
        manager.scaledContent = &content;
        manager.fitContentTo(c.w, c.h);
        const auto t = content.getTransform();
        EXPECT_FLOAT_EQ(manager.getScaleX(), c.scaleX) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(manager.getScaleY(), c.scaleY) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(t.mat00, c.scaleX);
        EXPECT_FLOAT_EQ(t.mat11, c.scaleY);
        EXPECT_FLOAT_EQ(t.mat02, c.dx);
        EXPECT_FLOAT_EQ(t.mat12, c.dy);
    }
}

TEST(ScaleManager, SquareAreasLeaveTheTransformAlone)
{
    ScaleManager manager;
    manager.setDesignSize(400, 200);
    juce::Component content;
    manager.scaledContent = &content;
    // Fitting by width would give 300 / 400 = 0.75, so an identity transform shows that no fit was
    // applied.
    manager.fitContentTo(300, 300);
    EXPECT_TRUE(content.getTransform().isIdentity());
}

TEST(ScaleManager, ConstraintsFromTheScaleRangeAndTheDisplay)
{
    struct Case
    {
        int displayHeight;
        int minimumWidth, minimumHeight, maximumWidth, maximumHeight;
        float scale;
    };
    const Case cases[] = {
        {4000, 400, 200, 4000, 2000, 1.0f}, // the scale range bounds the size
        {250, 300, 150, 300, 150, 0.75f},   // a display shorter than the design shrinks it to fit, and fixes it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.displayHeight);
        ScaleManager manager;
        manager.setDesignSize(400, 200);
        manager.setScaleRange(1.0f, 10.0f);
        manager.constrainToDisplayHeight(c.displayHeight, {});
        EXPECT_EQ(manager.getMinimumWidth(), c.minimumWidth);
        EXPECT_EQ(manager.getMinimumHeight(), c.minimumHeight);
        EXPECT_EQ(manager.getMaximumWidth(), c.maximumWidth);
        EXPECT_EQ(manager.getMaximumHeight(), c.maximumHeight);
        EXPECT_DOUBLE_EQ(manager.getFixedAspectRatio(), 2.0);
        EXPECT_FLOAT_EQ(manager.getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(manager.getScaleY(), c.scale);
    }
}

TEST(ScaleManager, MovingWithoutResizingChangesNothing)
{
    ScaleManager manager;
    manager.setDesignSize(400, 200);
    juce::Component watched, content;
    manager.scaledContent = &content;
    watched.setSize(800, 400);
    manager.setComponent(&watched);
    watched.setTopLeftPosition(10, 10);
    // A fit to 800 x 400 would have set a scale of 2, so neither attaching nor moving has
    // triggered one.
    EXPECT_TRUE(content.getTransform().isIdentity());
    watched.setSize(800, 380);
    EXPECT_FLOAT_EQ(content.getTransform().mat00, 1.9f);
}
