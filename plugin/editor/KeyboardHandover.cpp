/*
 * Moves keyboard focus to a field. When the first grab does not take, it retries every 20 ms for
 * up to 50 attempts, for fields that cannot take focus yet.
 */
#include "editor/KeyboardHandover.h"

namespace
{
class Handover : private juce::Timer
{
public:
    explicit Handover (juce::Component& f) : field (&f) { startTimer (intervalMs); }

private:
    static constexpr int intervalMs = 20, attempts = 50;

    void timerCallback() override
    {
        if (field == nullptr || ! field->isShowing() || field->hasKeyboardFocus (false) || ++tries > attempts)
        {
            stopTimer();
            // Each Handover is heap-allocated and owns itself, and its life ends here.
            delete this;
            return;
        }

        field->grabKeyboardFocus();
    }

    juce::Component::SafePointer<juce::Component> field;
    int tries = 0;
};
} // namespace

void KeyboardHandover::giveKeyboardTo (juce::Component& field)
{
    field.grabKeyboardFocus();
    if (! field.hasKeyboardFocus (false))
        new Handover (field); // deletes itself
}
