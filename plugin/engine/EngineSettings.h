#pragma once

/** What the engine reads once per block: the knobs in their own units and the H1H2 switch.
    The "os" choice and the power switch are not settings of a block: the engine is switched
    to an oversampling choice (Engine::chooseOversampling), and a powered-off engine is not
    run at all. The values here are those of the controls' defaults. */
struct EngineSettings
{
    float wetDry = 100.0f;      // % wet
    float inputGainDb = 0.0f;   // dB
    float mudCut = 20.0f;       // Hz, the high-pass corner
    float heat = 1.0f;          // 1 (off) to 2
    float pop = -10.0f;         // the VCA's drive: threshold -pop dB
    float crush = 0.0f;         // the FET's input level, 0 to 10
    float outputGainDb = 0.0f;  // dB
    float boomDb = -20.0f;      // the Boom path's level, dB
    float thump = 1.0f;         // 1 (flat) to 2.5
    float airz = 1.0f;          // 1 (flat) to 3.6
    float widthPosition = 0.5f; // the Width knob's position, 0 to 1 (0.5: as recorded)
    bool h1h2 = false;
};
