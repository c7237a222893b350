/*
 * Keeps a window in proportion to a panel of fixed design size and scales the panel to the area
 * the window gives it. Setting a component, or its move into a window, leads to measuring the
 * frame and the display; from these come the size limits and, on a low display, reduced scales.
 * Resizing the watched component computes the scales anew, sets the panel's transform and tells
 * the listeners. Design size and scale range belong before setComponent(), since their setters
 * recompute nothing.
 */
#include "ScaleManager.h"

#include <cmath>

namespace Quorvel::Brisk
{
namespace
{
int near(double x)
{
    return static_cast<int>(std::nearbyint(x)); // halves to even under the default rounding mode
}
} // namespace

ScaleManager::~ScaleManager()
{
    // componentBeingDeleted() clears this pointer, so a component that went first is not touched
    // here.
    if (watchedComponent != nullptr)
        watchedComponent->removeComponentListener(this);
}

void ScaleManager::setComponent(juce::Component* component)
{
    if (component == nullptr)
        return;
    if (watchedComponent != nullptr && watchedComponent != component)
        watchedComponent->removeComponentListener(this);
    watchedComponent = component;
    component->removeComponentListener(this);
    component->addComponentListener(this);
    updateConstraints();
}

void ScaleManager::updateConstraints()
{
    juce::BorderSize<int> frame;
    if (watchedComponent != nullptr)
        if (auto* window = dynamic_cast<juce::ResizableWindow*>(watchedComponent->getParentComponent()))
            if (auto* peer = window->getPeer())
                if (const auto size = peer->getFrameSizeIfPresent())
                    frame = *size;

    // Stands for an unknown display height; constrainToDisplayHeight() compares against the same
    // value.
    int available = std::numeric_limits<int>::max() / 4;
    if (watchedComponent != nullptr)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
                watchedComponent->getScreenBounds().getCentre()))
            available = display->userArea.getHeight();

    constrainToDisplayHeight(available, frame);
}

void ScaleManager::constrainToDisplayHeight(int availableHeight, const juce::BorderSize<int>& frame)
{
    // For a design of 800 by 600 and scales 0.5 to 2, the range is 400 by 300 up to 1600 by 1200.
    int lowestWidth = near(minScale * designWidth), lowestHeight = near(minScale * designHeight);
    int highestWidth = near(maxScale * designWidth), highestHeight = near(maxScale * designHeight);
    double aspect = static_cast<double>(designWidth) / designHeight;
    bool changed = false;

    if (watchedComponent != nullptr || availableHeight < std::numeric_limits<int>::max() / 4)
    {
        if (!frame.isEmpty())
        {
            const int fw = designWidth + frame.getLeftAndRight(), fh = designHeight + frame.getTopAndBottom();
            // The ratio takes in the frame: 800 by 600 with a 30 pixel title bar and equal scales
            // gives 800 / 630, about 1.27 instead of 1.33.
            aspect = (scaleX * fw) / (scaleY * fh);
            lowestWidth = near(minScale * fw);
            lowestHeight = near(minScale * fh);
        }

        const int avail = availableHeight - screenMargin;
        // Even the smallest size is too tall, so lowest and highest become one size. With a
        // display height of 768 and a margin of 100, a lowest height of 800 turns into 668.
        if (lowestHeight > avail)
        {
            lowestHeight = highestHeight = avail;
            lowestWidth = highestWidth = near(avail * aspect);
            scaleX = static_cast<float>(lowestWidth) / static_cast<float>(designWidth);
            scaleY = static_cast<float>(avail) / static_cast<float>(designHeight);
            changed = true;
        }
        // The current scale is too tall, so the upper limit drops: 600 at scale 1.5 is 900, and
        // against 668 scaleY becomes about 1.11.
        if (near(designHeight * scaleY) > avail)
        {
            highestHeight = avail;
            highestWidth = near(avail * aspect);
            scaleX = static_cast<float>(highestWidth) / static_cast<float>(designWidth);
            scaleY = static_cast<float>(avail) / static_cast<float>(designHeight);
            changed = true;
        }
    }

    // A display lower than the margin makes avail negative, yet the limits stay at zero or above.
    // The minimums go first because the maximums are raised to them.
    setMinimumWidth(juce::jmax(0, lowestWidth));
    setMinimumHeight(juce::jmax(0, lowestHeight));
    setMaximumWidth(juce::jmax(getMinimumWidth(), highestWidth));
    setMaximumHeight(juce::jmax(getMinimumHeight(), highestHeight));
    setFixedAspectRatio(juce::jmax(aspect, 0.0));
    setMinimumOnscreenAmounts(100, 100, 100, 100);

    if (watchedComponent != nullptr && changed)
    {
        if (auto* window = dynamic_cast<juce::ResizableWindow*>(watchedComponent->getParentComponent()))
            checkComponentBounds(window);
        else
            checkComponentBounds(watchedComponent);
    }
}

void ScaleManager::componentParentHierarchyChanged(juce::Component& component)
{
    auto* window = dynamic_cast<juce::ResizableWindow*>(component.getParentComponent());
    if (window == nullptr)
        return;

    // Goes before setBounds(), which uses the scales that this call may have lowered.
    updateConstraints();
    window->setResizable(true, false);
    window->setConstrainer(this);
    component.setBounds(component.getX(), component.getY(), near(designWidth * scaleX), near(designHeight * scaleY));
}

void ScaleManager::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (wasResized && scaledContent != nullptr && component.getWidth() != component.getHeight())
        fitContentTo(component.getWidth(), component.getHeight());
}

void ScaleManager::fitContentTo(int width, int height)
{
    if (scaledContent == nullptr || width == height || height <= 0)
        return;

    const double w = width, h = height;
    const double design = static_cast<double>(designWidth) / designHeight;
    juce::AffineTransform transform;

    // Width decides when the area is taller than wide or clearly too narrow. For a design of 800
    // by 600, an area of 800 by 700 has ratio 1.14 against 1.33: the panel stays 600 high and
    // moves down 50.
    if (w < h || design - w / h > aspectTolerance)
    {
        const int newH = near(w / design);
        scaleX = static_cast<float>(w / designWidth);
        scaleY = static_cast<float>(newH) / static_cast<float>(designHeight);
        transform =
            juce::AffineTransform::scale(scaleX, scaleY).translated(0.0f, static_cast<float>((height - newH) / 2));
    }
    else if (w / h > design)
    {
        // Height decides: 1000 by 600 gives a width of 800 and leaves 100 pixels on each side.
        const int newW = near(h * design);
        scaleX = static_cast<float>(newW) / static_cast<float>(designWidth);
        scaleY = static_cast<float>(h / designHeight);
        transform =
            juce::AffineTransform::scale(scaleX, scaleY).translated(static_cast<float>((width - newW) / 2), 0.0f);
    }
    else
    {
        // Within the tolerance both axes fill the area, so 800 by 620 stretches the height by
        // about 1.03.
        scaleX = static_cast<float>(w / designWidth);
        scaleY = static_cast<float>(h / designHeight);
        transform = juce::AffineTransform::scale(scaleX, scaleY);
    }

    scaledContent->setTransform(transform);
    // Going backwards and checking the index again keeps it valid when a callback removes
    // listeners.
    for (int i = listeners.size() - 1; i >= 0; --i)
        if (i < listeners.size())
            listeners.getUnchecked(i)->scaleChanged(scaleX, scaleY);
}

void ScaleManager::componentBeingDeleted(juce::Component& component)
{
    // The window's content goes before the processor that owns this manager.
    if (&component == watchedComponent)
        watchedComponent = nullptr;
    // Not an else: the panel may be the watched component itself, and then both pointers must be
    // cleared.
    if (&component == scaledContent)
        scaledContent = nullptr;
}

void ScaleManager::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                               const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right)
{
    juce::ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, top, left, bottom, right);
    // Without a dragged edge the base class's result stands. In a drag, a height above the limits
    // is cut and the width follows: 1000 at ratio 1.5 gives 1500.
    if ((top || left || bottom || right) && bounds.getHeight() > limits.getHeight())
    {
        bounds.setHeight(limits.getHeight());
        bounds.setWidth(near(limits.getHeight() * getFixedAspectRatio()));
    }
}

void ScaleManager::resizeStart()
{
    for (int i = listeners.size() - 1; i >= 0; --i)
        if (i < listeners.size())
            listeners.getUnchecked(i)->resizeStarted();
}

void ScaleManager::resizeEnd()
{
    for (int i = listeners.size() - 1; i >= 0; --i)
        if (i < listeners.size())
            listeners.getUnchecked(i)->resizeEnded();
}

} // namespace Quorvel::Brisk
