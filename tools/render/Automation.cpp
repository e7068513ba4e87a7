/*
 * Turns written automation points into sample-exact parameter changes during a render.
 * AutomationPoint::parse checks a time and a NAME=VALUE assignment, and loadAutomationFile sends
 * each CSV line through it. AutomationPlayer groups points into one lane per parameter, sorts each
 * lane by sample and keeps a due sample per lane. The caller asks nextChange() and then calls
 * applyDue() at that sample, which sets the values and reschedules each lane through schedule(). A
 * ramp is approximated by a fresh value every rampStep samples.
 */
#include "Automation.h"

#include "ParameterAssignment.h"
#include "state/ParameterIds.h"

#include <algorithm>

juce::int64 AutomationPoint::sampleAt (double sampleRate) const
{
    // A sample count wins when one was given (not -1); otherwise the seconds are rounded to the
    // nearest sample, so 1.5 s at 48000 Hz gives 72000.
    return sample >= 0 ? sample : (juce::int64) std::llround (seconds * sampleRate);
}

juce::String AutomationPoint::timeText() const
{
    return sample >= 0 ? juce::String (sample) + "s" : juce::String (seconds);
}

bool AutomationPoint::parse (const juce::String& time, const juce::String& assignment, bool ramp, juce::AudioProcessor& processor,
                             AutomationPoint& result, juce::String& error)
{
    const auto t = time.trim();
    // A trailing "s" in either case marks a sample count, and the suffix is dropped before the
    // digit checks.
    const bool inSamples = t.endsWithIgnoreCase ("s");
    const auto number = inSamples ? t.dropLastCharacters (1) : t;

    // Samples take digits only, and seconds take digits with at most one point, a lone "."
    // refused. So "1.5", "2" and "72000s" pass while "-1", "1e3" and "1.2.3" fail, and no time can
    // be negative.
    if (number.isEmpty() || (inSamples && ! number.containsOnly ("0123456789"))
        || (! inSamples && (! number.containsOnly ("0123456789.") || number.indexOfChar ('.') != number.lastIndexOfChar ('.') || number == ".")))
    {
        error = "invalid time \"" + time + "\" (seconds such as 1.5, or samples such as 72000s)";
        return false;
    }

    ParameterAssignment target;
    if (! ParameterAssignment::parse (assignment, processor, target, error))
        return false;

    if (target.parameter->getParameterID() == Params::oversampling)
    {
        error = "the oversampling choice cannot change during a render (it changes the latency); set it with --set";
        return false;
    }
    // Only bool parameters are refused a ramp; choice and float parameters may ramp.
    if (ramp && (dynamic_cast<juce::AudioParameterBool*> (target.parameter) != nullptr))
    {
        error = target.parameter->getName (256) + " is a switch and cannot ramp";
        return false;
    }

    // The unused form is left at 0.0 or -1, so sampleAt picks the form that was written.
    result.seconds = inSamples ? 0.0 : number.getDoubleValue();
    result.sample = inSamples ? number.getLargeIntValue() : -1;
    result.parameterId = target.parameter->getParameterID();
    result.value = target.value;
    result.ramp = ramp;
    return true;
}

bool loadAutomationFile (const juce::File& file, juce::AudioProcessor& processor, std::vector<AutomationPoint>& points,
                         juce::String& error)
{
    if (! file.existsAsFile())
        return (error = "automation file not found: " + file.getFullPathName()), false;
    if (file.getSize() > 64 * 1024 * 1024)
        return (error = "automation file too large: " + file.getFullPathName()), false;

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        const auto where = file.getFileName() + " line " + juce::String (i + 1);

        // The header is skipped only on the first line, and spaces are removed first, so "time,
        // parameter, value" matches too.
        if (line.isEmpty() || line.startsWithChar ('#') || (i == 0 && line.removeCharacters (" ").equalsIgnoreCase ("time,parameter,value")))
            continue;

        // Quotes let a field hold commas; each field is trimmed and unquoted after splitting.
        auto fields = juce::StringArray::fromTokens (line, ",", "\"");
        fields.trim();
        for (auto& field : fields)
            field = field.unquoted();

        // A fourth field must be exactly "ramp" in any case; any other four-field line fails like
        // a line with the wrong count.
        const bool ramp = fields.size() == 4 && fields[3].equalsIgnoreCase ("ramp");
        if (fields.size() != 3 && ! ramp)
            return (error = where + ": expected time,parameter,value or time,parameter,value,ramp"), false;

        AutomationPoint point;
        // The fields are rejoined as NAME=VALUE so they pass through the same assignment parser as
        // the command line.
        if (! AutomationPoint::parse (fields[0], fields[1] + "=" + fields[2], ramp, processor, point, error))
            return (error = where + ": " + error), false;

        point.origin = where;
        // Points are appended as they parse, so a later bad line leaves this file's earlier points
        // in `points`.
        points.push_back (point);
    }

    return true;
}

AutomationPlayer::AutomationPlayer (const std::vector<AutomationPoint>& points, juce::AudioProcessor& processor, double sampleRate)
{
    for (const auto& point : points)
    {
        auto lane = std::find_if (lanes.begin(), lanes.end(), [&] (const Lane& l) { return l.parameter->getParameterID() == point.parameterId; });
        if (lane == lanes.end())
        {
            Lane fresh;
            // A new lane needs a ranged parameter with the point's id; if none exists the point is
            // dropped without an error.
            for (auto* p : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == point.parameterId)
                    fresh.parameter = ranged;
            if (fresh.parameter == nullptr)
                continue;
            // The start value is read now, in real units, which is why the processor must carry
            // its settings before construction.
            fresh.startValue = fresh.parameter->convertFrom0to1 (fresh.parameter->getValue());
            lanes.push_back (fresh);
            lane = lanes.end() - 1;
        }
        lane->points.push_back ({ point.sampleAt (sampleRate), point.value, point.ramp });
    }

    for (auto& lane : lanes)
    {
        // The sort is stable, so points at one sample keep their written order and the last one
        // written is set last.
        std::stable_sort (lane.points.begin(), lane.points.end(), [] (const Point& a, const Point& b) { return a.sample < b.sample; });
        schedule (lane);
    }
}

void AutomationPlayer::schedule (Lane& lane)
{
    // Past the last point the lane is due `never`, which takes it out of nextChange().
    if (lane.index >= lane.points.size())
    {
        lane.due = never;
        return;
    }

    const auto& point = lane.points[lane.index];
    const auto from = lane.index > 0 ? lane.points[lane.index - 1].sample : 0;
    // A jump is due at its own sample, a ramp first rampStep after its start, capped at its end.
    // For example, previous at 1000 and ramp to 1040 gives due 1032, then 1040.
    lane.due = point.ramp ? std::min (from + rampStep, point.sample) : point.sample;
}

void AutomationPlayer::set (const Lane& lane, float value)
{
    // Values are held in real units and turned into the normalised 0..1 value here.
    lane.parameter->setValueNotifyingHost (lane.parameter->convertTo0to1 (value));
}

juce::int64 AutomationPlayer::nextChange() const
{
    auto next = never;
    for (const auto& lane : lanes)
        next = std::min (next, lane.due);
    return next;
}

void AutomationPlayer::applyDue (juce::int64 sample)
{
    for (auto& lane : lanes)
    {
        // The loop handles several events due at one sample, such as points written at the same
        // time.
        while (lane.due <= sample && lane.index < lane.points.size())
        {
            const auto& point = lane.points[lane.index];

            // At or past the point's sample the exact end value is set and the lane moves on. A
            // zero-length ramp ends here, so the divisor below is always positive.
            if (lane.due >= point.sample)
            {
                set (lane, point.value);
                ++lane.index;
                schedule (lane);
                continue;
            }

            // Within a ramp: the straight line from the previous point (or the start) to this one.
            const auto from = lane.index > 0 ? lane.points[lane.index - 1].sample : 0;
            const auto fromValue = lane.index > 0 ? lane.points[lane.index - 1].value : lane.startValue;
            // The fraction of the ramp covered: from 0 to 64 with due 32 gives 0.5, halfway
            // between the two values.
            const auto fraction = (double) (lane.due - from) / (double) (point.sample - from);
            set (lane, (float) (fromValue + (point.value - fromValue) * fraction));
            lane.due = std::min (lane.due + rampStep, point.sample);
        }
    }
}
