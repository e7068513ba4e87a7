#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <vector>

/** One point of a parameter's automation: from `time` on the parameter has `value`; with
    `ramp` it gets there in a straight line from the parameter's previous point (or from its
    setting at the start, for its first point). */
struct AutomationPoint
{
    double seconds = 0.0;    // when given in seconds ("1.5")
    juce::int64 sample = -1; // when given in samples ("72000s"), else -1
    juce::String parameterId;
    float value = 0.0f; // real value, as --set takes it
    bool ramp = false;
    juce::String origin; // where it was written, for messages: "--at 1.5" or "auto.csv line 3"

    /** The sample of the input at which the point falls, at `sampleRate`. */
    juce::int64 sampleAt (double sampleRate) const;
    /** The time as it was written: "1.5" or "72000s". */
    juce::String timeText() const;

    /** Parses TIME ("1.5" seconds, "72000s" samples, never negative) and NAME=VALUE against the
        processor's parameters, as --set does. The oversampling choice is refused: it changes the
        latency, which a render compensates once. On failure returns false, `error` saying why. */
    static bool parse (const juce::String& time, const juce::String& assignment, bool ramp, juce::AudioProcessor& processor,
                       AutomationPoint& result, juce::String& error);
};

/** Reads an automation file: one "time,parameter,value" per line, optionally ",ramp" after it;
    empty lines, lines starting with '#' and a first line "time,parameter,value" are skipped.
    Appends its points to `points`; on the first bad line returns false naming it. */
bool loadAutomationFile (const juce::File& file, juce::AudioProcessor& processor, std::vector<AutomationPoint>& points,
                         juce::String& error);

/** Plays automation points into a processor's parameters at exact samples. A ramp sets a new
    value every `rampStep` samples, then its end value at its end. */
class AutomationPlayer
{
public:
    static constexpr int rampStep = 32;
    static constexpr juce::int64 never = std::numeric_limits<juce::int64>::max();

    /** The processor must already carry its settings: they are where first ramps start. */
    AutomationPlayer (const std::vector<AutomationPoint>& points, juce::AudioProcessor& processor, double sampleRate);

    /** The next sample at which a value is set, or `never`. */
    juce::int64 nextChange() const;

    /** Sets every value due at `sample`, which is nextChange(), through each parameter as a
        host's automation does (setValueNotifyingHost), and moves on. */
    void applyDue (juce::int64 sample);

private:
    struct Point
    {
        juce::int64 sample;
        float value;
        bool ramp;
    };
    struct Lane
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::vector<Point> points; // by time; points at the same time in the order written
        float startValue = 0.0f;
        size_t index = 0;        // the point being approached
        juce::int64 due = never; // when the next value is set
    };

    static void schedule (Lane& lane);
    static void set (const Lane& lane, float value);

    std::vector<Lane> lanes;
};
