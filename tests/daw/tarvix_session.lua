-- One Tarvix session in Ardour's headless Lua interpreter (ardour7-lua), written by the DAW tests.
-- The test puts a table `cfg` before this text:
--   mode      "create" builds the session and saves it; "reload" opens the saved one
--   dir, name the session's folder and name
--   format    "VST3" or "LV2"; id: the plug-in's VST3 class id or LV2 URI
--   shift     the value "Freq Shift" gets in create mode, as the host's control takes it
--   seconds   how long each take records
--   report    the file the results go to, one key=value per line
--
-- The dummy backend plays sines on its capture ports, 1 kHz on the fifth. It feeds a mono track
-- (1 in, 2 out, strict I/O, as a new mono track has by default) and a stereo track (both inputs),
-- each with Tarvix as its first insert. Each track's outputs go to a recorder track, and a third recorder
-- takes the dry input, so the test can compare levels. Ardour cannot import headless, so the
-- takes are recorded live.

local lines = {}
local function put(key, value) lines[#lines + 1] = key .. "=" .. tostring(value) end
local function finish()
  local f = assert(io.open(cfg.report, "w"))
  f:write(table.concat(lines, "\n") .. "\n")
  f:close()
end

local function wait(seconds) ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000)) end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Sine Wave 1K, 1/3 Oct")

if cfg.mode == "create" then
  assert(create_session(cfg.dir, cfg.name, 48000), "no session")
else
  assert(load_session(cfg.dir, cfg.name), "the saved session did not load")
end
put("rate", Session:nominal_sample_rate())

local pluginType = cfg.format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local trackNames = { "mono", "stereo" }

local function track(name, ins, outs)
  if cfg.mode == "create" then
    local t = Session:new_audio_track(ins, outs, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
    t:set_strict_io(true)
    return t
  end
  return Session:route_by_name(name):to_track()
end

local function connect(from, to)
  to:disconnect_all()
  assert(to:connect(from) == 0, "cannot connect " .. from .. " to " .. to:name())
end

-- The generator's ports are a third of an octave apart, from 397 Hz.
local source = "system:capture_5"
local routes = { mono = track("mono", 1, 2), stereo = track("stereo", 2, 2) }
-- The tracks with Tarvix play what comes in (a track that is not recording would play its
-- empty playlist).
for _, name in ipairs(trackNames) do
  routes[name]:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
end
local recorders = { mono = track("rec_mono", 2, 2), stereo = track("rec_stereo", 2, 2),
                    dry = track("rec_dry", 1, 1) }

-- Wiring (saved with the session, but made again so both runs are alike).
connect(source, routes.mono:input():audio(0))
connect(source, routes.stereo:input():audio(0))
connect(source, routes.stereo:input():audio(1))
connect(source, recorders.dry:input():audio(0))
for _, name in ipairs(trackNames) do
  for ch = 0, 1 do
    local out = routes[name]:output():audio(ch)
    out:disconnect_all()
    connect(out:name(), recorders[name]:input():audio(ch))
  end
end

-- The plug-in: inserted in create mode, found again in reload mode.
local inserts = {}
for _, name in ipairs(trackNames) do
  local route = routes[name]
  local proc
  if cfg.mode == "create" then
    proc = ARDOUR.LuaAPI.new_plugin(Session, cfg.id, pluginType, "")
    put(name .. ".found", proc:isnil() and 0 or 1)
    if not proc:isnil() then
      put(name .. ".added", route:add_processor_by_index(proc, 0, nil, true) == 0 and 1 or 0)
    end
  else
    proc = route:nth_plugin(0)
    put(name .. ".found", proc:isnil() and 0 or 1)
  end
  if not proc:isnil() and not proc:to_insert():isnil() then
    inserts[name] = proc
    local pi = proc:to_insert()
    put(name .. ".instantiated", 1)
    put(name .. ".plugin", pi:plugin(0):name())
    put(name .. ".strictio", route:strict_io() and 1 or 0)
    put(name .. ".in", pi:input_streams():n_audio())
    put(name .. ".out", pi:output_streams():n_audio())
    -- The plug-in's own channel counts, as Ardour configured it inside the insert.
    put(name .. ".plugin_io", pi:natural_input_streams():n_audio() .. "/" .. pi:natural_output_streams():n_audio())
  else
    put(name .. ".instantiated", 0)
  end
end

-- "Freq Shift" among the insert's automation controls: a plug-in parameter for VST3, a property
-- for LV2 (named after its URI there).
local function shiftControl(proc)
  local automatable = proc:to_insert():to_automatable()
  for param in automatable:all_automatable_params():iter() do
    local control = automatable:automation_control(param, false)
    if not control:isnil() and (control:name() == "Freq Shift" or control:name():find(":freqShift$")) then
      return control
    end
  end
  return nil
end

for name, proc in pairs(inserts) do
  local control = shiftControl(proc)
  put(name .. ".control", control and 1 or 0)
  if control and cfg.mode == "create" then
    control:set_value(cfg.shift, PBD.GroupControlDisposition.NoGroup)
  end
end

-- Let the engine run a moment so that the plug-ins report their latency, then record.
wait(0.5)
for name, proc in pairs(inserts) do
  local control = shiftControl(proc)
  if control then put(name .. ".shift", string.format("%.6f", control:get_value())) end
  put(name .. ".latency", proc:to_insert():signal_latency())
end

for _, r in pairs(recorders) do r:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup) end
Session:maybe_enable_record(false)
wait(0.2)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
wait(cfg.seconds)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 100 do
  if not Session:transport_rolling() then break end
  wait(0.05)
end
wait(0.5)
for _, r in pairs(recorders) do r:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup) end
Session:disable_record(false, false)

-- The takes land in interchange/<name>/audiofiles as <take>_rec_<kind>-<n>[%L|%R].wav; the test
-- reads the ones this run wrote.
Session:save_state("", false, false, false, false, false)
put("saved", 1)
finish()
