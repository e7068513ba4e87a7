#pragma once

/** The IDs under which the fourteen parameters are stored in the host's state and in preset
    files, named for the control each one is. Code reaches a parameter only through these names,
    so a typo fails to compile and every use reads on its own. */
namespace Params
{
inline constexpr const char* wetDry = "knob1";
inline constexpr const char* inputGain = "knob2";
inline constexpr const char* mudCut = "knob3";
inline constexpr const char* heat = "knob4";
inline constexpr const char* pop = "knob5";
inline constexpr const char* crush = "knob6";
inline constexpr const char* outputGain = "knob7";
inline constexpr const char* boom = "knob8";
inline constexpr const char* thump = "knob9";
inline constexpr const char* airz = "knob10";
inline constexpr const char* width = "knob11";
inline constexpr const char* h1h2 = "H1H2 power";
inline constexpr const char* power = "poweR power";
inline constexpr const char* oversampling = "os";
// The lists of IDs in host index order, Params::all and Params::knobs, are in ParameterTable.h.
} // namespace Params
