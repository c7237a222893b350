#include <toolkit/ScaleManager.h>

#include <gtest/gtest.h>

using Quorvel::Brisk::ScaleManager;

namespace
{
struct FitCase
{
    int w, h;
    float scaleX, scaleY;
    float dx, dy;
};
} // namespace

TEST(ScaleManager, FitsTheContentToTheArea)
{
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
    manager.fitContentTo(300, 300);
    EXPECT_TRUE(content.getTransform().isIdentity());
}

TEST(ScaleManager, ConstraintsFromTheScaleRangeAndTheDisplay)
{
    ScaleManager manager;
    manager.setDesignSize(400, 200);
    manager.setScaleRange(1.0f, 10.0f);
    manager.constrainToDisplayHeight(4000, {});
    EXPECT_EQ(manager.getMinimumWidth(), 400);
    EXPECT_EQ(manager.getMinimumHeight(), 200);
    EXPECT_EQ(manager.getMaximumWidth(), 4000);
    EXPECT_EQ(manager.getMaximumHeight(), 2000);
    EXPECT_DOUBLE_EQ(manager.getFixedAspectRatio(), 2.0);

    ScaleManager small;
    small.setDesignSize(400, 200);
    small.setScaleRange(1.0f, 10.0f);
    small.constrainToDisplayHeight(250, {});
    EXPECT_EQ(small.getMinimumHeight(), 150);
    EXPECT_EQ(small.getMaximumHeight(), 150);
    EXPECT_EQ(small.getMinimumWidth(), 300);
    EXPECT_EQ(small.getMaximumWidth(), 300);
    EXPECT_FLOAT_EQ(small.getScaleX(), 0.75f);
    EXPECT_FLOAT_EQ(small.getScaleY(), 0.75f);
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
    EXPECT_TRUE(content.getTransform().isIdentity());
    watched.setSize(800, 380);
    EXPECT_FLOAT_EQ(content.getTransform().mat00, 1.9f);
}
