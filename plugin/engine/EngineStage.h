#pragma once

/** The rates and sizes a stage starts afresh or recovers at: the host's rate, the oversampled
    rate of the current choice, the channels and the longest piece the engine processes. */
struct StageSetup
{
    double hostRate;
    float oversampledRate;
    int channels;
    int maximumBlock;
};

/* What every stage of the engine offers, each member noexcept, and what the engine's jobs
   ask of it (an empty member where the job leaves the stage as it is):

       void startAfresh (const StageSetup&);  every state from silence at the setup's rates,
                                              every gain on its target (a new "os" choice)
       void reset();                          the filters' states cleared (the host releasing
                                              its resources); levels, gains and meters stay
       void recover (const StageSetup&);      after a block came out non-finite: every state
                                              the fault can have reached back to silence,
                                              while the gains keep their ramps
       void addStateTo (StateImage&) const;   every state a silent block can move, for the
                                              image that tells when the engine may rest
       void flushTinyStates();                states too small to be heard set to 0, so that
                                              decaying filters come to rest

   The engine walks one list of its stages for each job (Engine::stages): a stage joins the
   engine there, and a stage without one of the members does not compile. */
