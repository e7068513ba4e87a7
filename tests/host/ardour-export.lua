-- Runs Tarvo2 inside Ardour's headless Lua session (ardour7-lua) on the Dummy backend, which
-- needs no sound card. Ardour's Dummy backend feeds its capture ports from a signal generator
-- ("Sine Sweep Swell": a sine sweeping 20 Hz to 20 kHz with a slowly swelling level).
--
-- TARVO2_ARDOUR_STEP=record records about three seconds of that input onto a stereo track of a
-- new session, placed one second in, and disconnects the live input. Each later step reopens the
-- session and exports it from the start to the end of the recording as 32-bit float WAV: "dry"
-- with no plug-in (dry.wav), "lv2" and "vst3" with Tarvo2 in that format inserted first on the
-- track with its default settings (lv2.wav, vst3.wav). Rendering dry.wav with tarvo2-render must
-- give the same as each export: the inputs are equal by construction. One export per run:
-- Ardour 7.3 does not reliably run several exports in one Lua session.
--
-- TARVO2_ARDOUR_PRESET (with lv2 or vst3): the factory preset of that label is loaded through the
-- host's own preset call first (Ardour's load_preset, as its preset menu does), and the export is
-- named after the step and the label ("vst3 Drum Bus Glue.wav").
--
-- TARVO2_ARDOUR_DIR: the folder for the session and the exports. The export preset
-- "6f4d2a1b-…" (32-bit float WAV) is written by the caller into Ardour's user export folder.

local dir = assert (os.getenv ("TARVO2_ARDOUR_DIR"), "TARVO2_ARDOUR_DIR is not set")
local step = assert (os.getenv ("TARVO2_ARDOUR_STEP"), "TARVO2_ARDOUR_STEP is not set")
local presetLabel = os.getenv ("TARVO2_ARDOUR_PRESET")
if presetLabel == "" then presetLabel = nil end
local floatWav = "6f4d2a1b-1c6f-4c3e-9f2e-7ab0c1d2e3f4"
local inserted = nil

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_device_name ("Sine Sweep Swell")

local function trackOfSession ()
    return Session:route_by_name ("Tarvo2"):to_track ()
end

if step == "record" then
    assert (create_session (dir .. "/session", "tarvo2", 48000), "cannot create an Ardour session")
    local track = Session:new_audio_track (2, 2, nil, 1, "Tarvo2", -1, ARDOUR.TrackMode.Normal, true):front ()
    track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
    Session:maybe_enable_record (false)
    Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep (3200000)
    Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep (500000)
    track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
    Session:disable_record (false, false)
    -- From now on the track plays only its recording, never the live Dummy input.
    track:input ():disconnect_all (nil)
    -- The recording starts one second into the session: Ardour fades the first moments of every
    -- roll in after the plug-ins, so the exports start on silence where that fade changes nothing.
    for r in track:playlist ():region_list ():iter () do
        r:set_position (Temporal.timepos_t (48000))
    end
    Session:save_state ("", false, false, false, false, false)
    print ("recorded the Dummy input")
    print ("ardour step done")
    io.stdout:flush ()
    close_session ()
    return
end

if false then
else
    assert (load_session (dir .. "/session", "tarvo2"), "cannot open the Ardour session")
    local found = { lv2 = { "https://norvale.audio/plugins/tarvo2", ARDOUR.PluginType.LV2 },
                    vst3 = { "Tarvo2", ARDOUR.PluginType.VST3 } }
    local what = found[step] or { "", nil }
    if what[2] then
    local plugin = ARDOUR.LuaAPI.new_plugin (Session, what[1], what[2], "")
    assert (not plugin:isnil (), "Ardour cannot find the " .. step .. " plug-in " .. what[1])
    assert (trackOfSession ():add_processor_by_index (plugin, 0, nil, true) == 0, "Ardour cannot insert the " .. step)
    inserted = plugin
    if presetLabel then
        local loaded = plugin:to_insert ():plugin (0)
        local preset = loaded:preset_by_label (presetLabel)
        assert (preset and preset.valid, "Ardour does not list the " .. step .. " preset " .. presetLabel)
        print ("loading preset " .. presetLabel)
        io.stdout:flush ()
        assert (loaded:load_preset (preset), "Ardour cannot load the " .. step .. " preset " .. presetLabel)
        print ("loaded preset " .. presetLabel)
        io.stdout:flush ()
    end
    end
    -- Ardour runs the plug-in on silence while the transport stands; give it time to settle.
    ARDOUR.LuaAPI.usleep (200000)
end

local region = nil
for r in trackOfSession ():playlist ():region_list ():iter () do region = r end
assert (region, "nothing was recorded from the Dummy input")
local first = 0
local last = region:position ():samples () + region:length ():samples () - 1
local name = presetLabel and (step .. " " .. presetLabel) or step

local e = Session:simple_export ()
e:set_folder (dir)
e:set_name (name)
e:set_range (first, last)
assert (e:set_preset (floatWav), "export preset not found")
assert (e:check_outputs (), "nothing to export")
assert (e:run_export (), "export " .. name .. " failed")
print ("exported " .. name .. ".wav")
io.stdout:flush ()

if inserted then
    assert (trackOfSession ():remove_processor (inserted, nil, true) == 0, "Ardour cannot remove the plug-in")
    inserted = nil
    collectgarbage ()
end
print ("ardour step done")
io.stdout:flush ()
-- Ardour 7.3's luasession corrupts its heap now and then while closing a session that has run
-- an export, with or without plug-ins; the export is complete at this point.
close_session ()
