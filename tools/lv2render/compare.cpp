// tarvo2-compare: compares two renders of the same input sample for sample.
//   tarvo2-compare EXPECTED.wav ACTUAL.wav [--tolerance T] [--skip N]
// Prints the largest difference and both peaks; exits 1 when a file holds a non-finite sample,
// ACTUAL is silent, the lengths or channel counts differ, or the largest difference exceeds T
// (default 1e-6, float rounding). --skip leaves out the first N frames of both (a start-up
// fade a host applies, for example).
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Sound
{
    std::vector<float> samples;
    int channels = 0;
    sf_count_t frames = 0;
};

bool read (const char* path, Sound& s)
{
    SF_INFO info {};
    SNDFILE* f = sf_open (path, SFM_READ, &info);
    if (f == nullptr)
        return false;
    s.channels = info.channels;
    s.frames = info.frames;
    s.samples.resize ((size_t) (info.frames * info.channels));
    const bool ok = sf_readf_float (f, s.samples.data(), info.frames) == info.frames;
    sf_close (f);
    return ok;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "tarvo2-compare: %s\n", message.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return fail ("usage: tarvo2-compare EXPECTED.wav ACTUAL.wav [--tolerance T] [--skip N]");

    double tolerance = 1.0e-6;
    long skip = 0;
    for (int i = 3; i + 1 < argc; i += 2)
    {
        const std::string a = argv[i];
        if (a == "--tolerance")
            tolerance = std::atof (argv[i + 1]);
        else if (a == "--skip")
            skip = std::atol (argv[i + 1]);
        else
            return fail ("unknown option " + a);
    }

    Sound expected, actual;
    if (! read (argv[1], expected))
        return fail (std::string ("cannot read ") + argv[1]);
    if (! read (argv[2], actual))
        return fail (std::string ("cannot read ") + argv[2]);
    if (expected.channels != actual.channels || expected.frames != actual.frames)
        return fail ("the files differ in shape: " + std::to_string (expected.channels) + " x " + std::to_string (expected.frames)
                     + " and " + std::to_string (actual.channels) + " x " + std::to_string (actual.frames));

    double largest = 0.0, peakExpected = 0.0, peakActual = 0.0;
    size_t worstAt = 0;
    for (size_t i = (size_t) skip * (size_t) actual.channels; i < actual.samples.size(); ++i)
    {
        const double e = expected.samples[i], a = actual.samples[i];
        if (! std::isfinite (e) || ! std::isfinite (a))
            return fail ("non-finite sample at frame " + std::to_string (i / (size_t) actual.channels));
        peakExpected = std::max (peakExpected, std::abs (e));
        peakActual = std::max (peakActual, std::abs (a));
        if (std::abs (e - a) > largest)
        {
            largest = std::abs (e - a);
            worstAt = i / (size_t) actual.channels;
        }
    }

    std::printf ("frames %ld, peaks %.6f / %.6f, largest difference %.3g at frame %zu (%.1f dB below the peak)\n",
                 (long) actual.frames, peakExpected, peakActual, largest, worstAt,
                 largest > 0.0 ? 20.0 * std::log10 (peakExpected / largest) : INFINITY);

    if (peakActual < 1.0e-4)
        return fail (std::string (argv[2]) + " is silent");
    if (largest > tolerance)
        return fail ("largest difference " + std::to_string (largest) + " exceeds " + std::to_string (tolerance));
    return 0;
}
