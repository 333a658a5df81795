-- Makes a session at 44.1 kHz with one stereo track holding the plug-in, and
-- switches the compressor on and sets its threshold from Ardour's own controls
-- of the plug-in's parameters. The track's region is added afterwards.
-- usage: ardour7-lua make-session.lua  (SESSION_DIR and SESSION_NAME from the environment)
local dir = os.getenv("SESSION_DIR")
local name = os.getenv("SESSION_NAME")
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(dir, name, 44100), "no session")
local tracks = Session:new_audio_track(2, 2, nil, 1, "demo", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin(Session, "urn:corvane:halvorn-dynamics", ARDOUR.PluginType.LV2, "")
assert(not plugin:isnil(), "the plug-in is not found")
for track in tracks:iter() do
  assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in is not added")
end
-- The controls are the plug-in's control inputs in port order: COn is the
-- fourth, CThresh the nineteenth.
assert(ARDOUR.LuaAPI.set_processor_param(plugin, 3, 1))
assert(ARDOUR.LuaAPI.set_processor_param(plugin, 18, -30))
Session:save_state("", false, false, false, false, false)
print("session", dir, name)
