#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** What the background picture prints that must stay readable: every caption, scale and
    meter, in window pixels of the 983 x 380 face (the zoom scales them with the face). Read
    off the picture (resources/art/background.py places them from layout.py), each with a
    couple of pixels to spare for its glow. */
struct PrintedArea
{
    const char* what;
    juce::Rectangle<int> area;
};

// clang-format off
inline const std::array<PrintedArea, 21> printedAreas { {
    { "power switch's ON and OFF",       { 60, 0, 56, 20 } },
    { "power caption",                   { 119, 17, 47, 22 } },
    { "product name",                    { 184, 4, 115, 39 } },
    { "preset field and buttons",        { 310, 4, 485, 39 } },
    { "maker's logo",                    { 807, 4, 147, 46 } },
    { "mud cut",                         { 53, 55, 66, 23 } },
    { "boom",                            { 217, 55, 48, 23 } },
    { "crush",                           { 717, 55, 47, 23 } },
    { "width",                           { 872, 55, 50, 23 } },
    { "thump",                           { 165, 284, 54, 23 } },
    { "input",                           { 63, 301, 48, 23 } },
    { "pop",                             { 772, 284, 37, 23 } },
    { "output",                          { 867, 301, 56, 23 } },
    { "HEAT",                            { 343, 292, 72, 30 } },
    { "AIRZ",                            { 571, 292, 66, 30 } },
    { "H1",                              { 435, 286, 25, 23 } },
    { "H2",                              { 520, 286, 26, 23 } },
    { "Wet/Dry scale",                   { 441, 135, 101, 125 } },
    { "gain-reduction meters and scale", { 527, 66, 157, 59 } },
    { "left output meter",               { 76, 328, 302, 41 } },
    { "right output meter",              { 609, 328, 301, 41 } },
} };
// clang-format on
