-- Loads a session and exports its range through the master bus as a 32-bit
-- float WAV file, with the Dummy backend.
-- usage: ardour7-lua export.lua  (SESSION_DIR, SESSION_NAME, EXPORT_DIR, EXPORT_NAME from the environment)
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(44100)
AudioEngine:start(false)
assert(load_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME")), "the session does not load")
local range = Session:locations():session_range_location()
assert(range, "no session range")
local export = Session:simple_export()
assert(export:set_preset("5d2c8f0e-2f7b-4d8e-9a51-3c0e6b7d9f21"), "no export preset")
export:set_folder(os.getenv("EXPORT_DIR"))
export:set_name(os.getenv("EXPORT_NAME"))
export:set_range(range:start():samples(), range:_end():samples())
assert(export:check_outputs(), "nothing to export")
assert(export:run_export(), "the export failed")
if os.getenv("SAVE_AS") then Session:save_state(os.getenv("SAVE_AS"), false, false, false, false, false) end
