/*
 * Grabs focus at once and, if that fails, retries every 20 ms up to 150 times, stopping early when
 * the field has the keyboard or stops showing.
 */
#include "editor/interaction/KeyboardHandover.h"

void KeyboardHandover::giveKeyboardTo (juce::Component& field)
{
    stopTimer();
    field.grabKeyboardFocus();
    if (field.hasKeyboardFocus (false))
        return;

    waiting = &field;
    tries = 0;
    startTimer (intervalMs);
}

void KeyboardHandover::timerCallback()
{
    if (waiting == nullptr || ! waiting->isShowing() || waiting->hasKeyboardFocus (false) || ++tries > attempts)
    {
        stopTimer();
        waiting = nullptr;
        return;
    }

    waiting->grabKeyboardFocus();
}
