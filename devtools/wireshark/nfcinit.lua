-- nfcinit.lua: a Wireshark dissector for the captures `nfcinit trace pcapng`
-- writes from a trace (docs/trace-format.md, "The pcapng capture").  Each
-- packet is one record: a 28-byte record header (the call, shown=, the
-- trace line, thread=, handle=, length= or maximum=, wait=, result=) and
-- the bytes the record shows, a command frame or a reply.  Every field is
-- named as `nfcinit decode` names it, filterable as nfcinit.*; the lines
-- decode prints are there too (nfcinit.decoded), word for word.  A frame
-- that does not hold together (a length byte that disagrees with its
-- bytes, a parameter that is neither absent nor present) is marked as
-- malformed, as expert info; nothing in a packet makes the dissector fail.
--
--   tshark -X lua_script:nfcinit.lua -r session.pcapng
--   wireshark -X lua_script:nfcinit.lua session.pcapng
-- or copy it into Wireshark's personal Lua plugins folder (README.md).

local nfcinit = Proto("nfcinit", "nfcinit trace record")

-- The tables below are copies of the library's own (protocol/commands.cpp,
-- protocol/status_codes.cpp), made by `cmake --build --preset native
-- --target update-generated`; a test fails when they are stale.

-- generated:begin commands-lua from protocol/commands.cpp
local commands = {
  [0x2000] = {name = "Target", min = 3, max = 3},
  [0x2102] = {name = "Find_Target", min = 9, max = 213},
  [0x2103] = {name = "DEP_REQ", min = 5, max = 213},
  [0x2104] = {name = "DEP_REQ", min = 5, max = 213},
  [0x2107] = {name = "DSL_REQ", min = 3, max = 3},
  [0x2108] = {name = "RLS_REQ", min = 5, max = 5},
  [0x2109] = {name = "WUP_REQ", min = 3, max = 3},
}
-- generated:end commands-lua

-- generated:begin status-lua from protocol/status_codes.cpp
local status_meanings = {
  [0x00] = "success",
  [0x11] = "length byte does not match the bytes sent",
  [0x12] = "unknown command",
  [0x13] = "frame too short or too long for its command",
  [0x14] = "bad parameter field",
  [0x21] = "no target in the field",
  [0x22] = "no active target (Find_Target first)",
  [0x23] = "target is deselected (WUP_REQ first)",
  [0x24] = "target is not deselected",
  [0x25] = "a target is still held (RLS_REQ first)",
}
-- generated:end status-lua

local calls = {[0] = "Ant_Send", [1] = "Ant_Recv"}
local shown_names = {[0] = "frame", [1] = "start", [2] = "length", [3] = "result",
                     [4] = "maximum", [5] = "none"}
local record_header = 28

local f = {
  call = ProtoField.uint8("nfcinit.record.call", "Call", base.DEC, calls),
  shown = ProtoField.uint8("nfcinit.record.shown", "shown=", base.DEC, shown_names),
  line = ProtoField.uint32("nfcinit.record.line", "Trace line", base.DEC),
  thread = ProtoField.uint32("nfcinit.record.thread", "thread=", base.DEC),
  handle = ProtoField.int32("nfcinit.record.handle", "handle=", base.DEC),
  size_length = ProtoField.uint32("nfcinit.record.length", "length=", base.DEC),
  size_maximum = ProtoField.uint32("nfcinit.record.maximum", "maximum=", base.DEC),
  wait = ProtoField.int32("nfcinit.record.wait", "wait=", base.DEC),
  result = ProtoField.int32("nfcinit.record.result", "result=", base.DEC),

  command = ProtoField.string("nfcinit.command", "Command"),
  length = ProtoField.uint8("nfcinit.length", "Length", base.DEC),
  group = ProtoField.uint8("nfcinit.group", "Group", base.HEX),
  code = ProtoField.uint8("nfcinit.code", "Code", base.HEX),
  mode = ProtoField.string("nfcinit.mode", "Mode"),
  p1 = ProtoField.uint8("nfcinit.p1", "p1", base.HEX),
  p2 = ProtoField.uint8("nfcinit.p2", "p2", base.HEX),
  p3_p4 = ProtoField.uint8("nfcinit.p3_p4", "p3/p4", base.HEX),
  p5 = ProtoField.uint8("nfcinit.p5", "p5", base.HEX),
  p6 = ProtoField.uint8("nfcinit.p6", "p6", base.HEX, nil, 0x0F),
  p7 = ProtoField.uint8("nfcinit.p7", "p7", base.HEX, nil, 0xF0),
  p8 = ProtoField.uint8("nfcinit.p8", "p8", base.HEX, nil, 0x0F),
  data_length = ProtoField.uint32("nfcinit.data_length", "Data length", base.DEC),
  data = ProtoField.bytes("nfcinit.data", "Data", base.SPACE),
  extra = ProtoField.bytes("nfcinit.extra", "Extra data", base.SPACE),

  echo = ProtoField.uint8("nfcinit.echo", "Echo", base.HEX),
  status = ProtoField.uint8("nfcinit.status", "Status", base.HEX),
  meaning = ProtoField.string("nfcinit.status.meaning", "Status meaning (simulated module)"),
  target = ProtoField.uint8("nfcinit.target", "Target", base.DEC),
  state = ProtoField.string("nfcinit.state", "State"),
  identifier_length = ProtoField.uint8("nfcinit.identifier_length", "Identifier length", base.DEC),
  identifier = ProtoField.bytes("nfcinit.identifier", "Identifier", base.SPACE),
  found_with = ProtoField.bytes("nfcinit.found_with", "Found with", base.SPACE),

  decoded = ProtoField.string("nfcinit.decoded", "Decoded"),
}
nfcinit.fields = {}
for _, field in pairs(f) do table.insert(nfcinit.fields, field) end

local expert_malformed = ProtoExpert.new("nfcinit.malformed", "Malformed frame",
                                         expert.group.MALFORMED, expert.severity.ERROR)
local expert_failed = ProtoExpert.new("nfcinit.failed", "Failed transfer",
                                      expert.group.RESPONSE_CODE, expert.severity.WARN)
local expert_status = ProtoExpert.new("nfcinit.status_other", "The module's status is not success",
                                      expert.group.RESPONSE_CODE, expert.severity.NOTE)
nfcinit.experts = {expert_malformed, expert_failed, expert_status}

-- What decode writes, from the frame's bytes (a Lua array from 0).

local function hex(value) return string.format("%02x", value) end

local function hex_run(bytes, from, to)
  local parts = {}
  for i = from, to do parts[#parts + 1] = hex(bytes[i]) end
  return table.concat(parts, " ")
end

local function nibble(value) return string.format("%x", value % 16) end

local function data_text(bytes, size, from)
  if from >= size then return "no data" end
  return "data (" .. (size - from) .. "): " .. hex_run(bytes, from, size - 1)
end

local function header_fields(bytes, size)
  local text = "length " .. bytes[0]
  if size > 1 then text = text .. ", group " .. hex(bytes[1]) end
  if size > 2 then text = text .. ", code " .. hex(bytes[2]) end
  return text
end

-- The length byte against the bytes there: a line for decode, and a
-- mark for Wireshark.
local function length_mismatch(bytes, size)
  if bytes[0] == size then return nil end
  return "length byte says " .. bytes[0] .. " but there " ..
         (size == 1 and "is 1 byte" or ("are " .. size .. " bytes"))
end

local function optional_field(value)
  if value == 0 then return "absent", true end
  if math.floor(value / 16) == 1 then return "present, " .. nibble(value), true end
  return hex(value) .. " (malformed: presence nibble " .. nibble(math.floor(value / 16)) .. ")", false
end

local function command_info(bytes, size)
  if size < 3 then return nil end
  return commands[bytes[1] * 256 + bytes[2]]
end

local function echoed_info(echo)
  for key, info in pairs(commands) do
    if key % 256 == echo then return info end
  end
  return nil
end

local target_states = {[1] = "active", [2] = "deselected", [3] = "woken"}

-- The dissection of one frame: adds each field to tree, returns decode's
-- lines and whether the frame holds together.
local function dissect_command(range, bytes, size, tree)
  if size == 0 then return {"empty frame"}, false end
  local lines = {}
  local sound = true
  local info = command_info(bytes, size)
  tree:add(f.length, range(0, 1))
  if size > 1 then tree:add(f.group, range(1, 1)) end
  if size > 2 then tree:add(f.code, range(2, 1)) end
  local mismatch = length_mismatch(bytes, size)
  if info == nil then
    lines[1] = (size < 3 and "too short for a command: " or "unknown command: ") ..
               header_fields(bytes, size)
    if mismatch then lines[#lines + 1] = mismatch end
    return lines, false
  end
  tree:add(f.command, range(1, 2), info.name)
  local first = info.name .. ": " .. header_fields(bytes, size)
  if info.name == "DEP_REQ" then
    local mode = bytes[2] == 0x03 and "0" or "other than 0"
    first = first .. " (mode " .. mode .. ")"
    tree:add(f.mode, range(2, 1), mode)
  end
  lines[1] = first
  if mismatch then
    lines[#lines + 1] = mismatch
    sound = false
  end
  if size < info.min or size > info.max then
    local sizes = info.min == info.max and ("exactly " .. info.min) or (info.min .. " to " .. info.max)
    lines[#lines + 1] = size .. " bytes; " .. info.name .. " takes " .. sizes
    sound = false
    if size < info.min then return lines, sound end
  end
  if info.name == "Find_Target" then
    local p2, p2_sound = optional_field(bytes[4])
    local p3, p3_sound = optional_field(bytes[5])
    local fields = "p1 " .. hex(bytes[3]) .. ", p2 " .. p2 .. ", p3/p4 " .. p3 .. ", p5 " ..
                   hex(bytes[6]) .. ", p6 " .. nibble(bytes[7]) .. ", p7 " ..
                   nibble(math.floor(bytes[7] / 16)) .. ", p8 " .. nibble(bytes[8])
    if math.floor(bytes[8] / 16) ~= 0 then
      fields = fields .. " (malformed: high nibble " .. nibble(math.floor(bytes[8] / 16)) .. ")"
      sound = false
    end
    sound = sound and p2_sound and p3_sound
    tree:add(f.p1, range(3, 1))
    tree:add(f.p2, range(4, 1)):append_text(" (" .. p2 .. ")")
    tree:add(f.p3_p4, range(5, 1)):append_text(" (" .. p3 .. ")")
    tree:add(f.p5, range(6, 1))
    tree:add(f.p6, range(7, 1))
    tree:add(f.p7, range(7, 1))
    tree:add(f.p8, range(8, 1))
    lines[#lines + 1] = fields
    lines[#lines + 1] = data_text(bytes, size, 9)
    tree:add(f.data_length, range(0, 1), math.max(size - 9, 0))
    if size > 9 then tree:add(f.data, range(9, size - 9)) end
  elseif info.name == "DEP_REQ" then
    lines[#lines + 1] = "p1 " .. hex(bytes[3]) .. ", p2 " .. hex(bytes[4])
    lines[#lines + 1] = data_text(bytes, size, 5)
    tree:add(f.p1, range(3, 1))
    tree:add(f.p2, range(4, 1))
    tree:add(f.data_length, range(0, 1), math.max(size - 5, 0))
    if size > 5 then tree:add(f.data, range(5, size - 5)) end
  elseif info.name == "RLS_REQ" then
    lines[#lines + 1] = "p1 " .. hex(bytes[3]) .. ", p2 " .. hex(bytes[4])
    tree:add(f.p1, range(3, 1))
    tree:add(f.p2, range(4, 1))
  end
  if size > info.max and info.min == info.max then
    lines[#lines + 1] = "extra " .. data_text(bytes, size, info.max)
    tree:add(f.extra, range(info.max, size - info.max))
  end
  return lines, sound
end

local function dissect_reply(range, bytes, size, tree)
  if size == 0 then return {"empty reply"}, false end
  local lines = {}
  local info = size > 1 and echoed_info(bytes[1]) or nil
  local answered = "reply"
  tree:add(f.length, range(0, 1))
  if size > 1 then tree:add(f.echo, range(1, 1)) end
  if info then
    answered = answered .. " to " .. info.name
    tree:add(f.command, range(1, 1), info.name)
  elseif size > 1 then
    answered = answered .. (bytes[1] == 0xff and " to a frame naming no command" or
                            (" echoing " .. hex(bytes[1]) .. " (no such command)"))
  end
  local first = answered .. ": length " .. bytes[0]
  local mismatch = length_mismatch(bytes, size)
  if size < 3 or bytes[0] < 3 then
    lines[1] = first .. ", too short to carry a status"
    if mismatch then lines[#lines + 1] = mismatch end
    return lines, false
  end
  local status = bytes[2]
  local status_text = "status " .. hex(status) .. " (" .. status .. ")"
  local status_item = tree:add(f.status, range(2, 1))
  local meaning = status_meanings[status]
  if meaning then
    status_text = status_text .. ": " .. meaning
    tree:add(f.meaning, range(2, 1), meaning)
    status_item:append_text(" (" .. status .. "): " .. meaning .. ", in the simulated module")
  end
  if status ~= 0 then status_item:add_proto_expert_info(expert_status, status_text) end
  lines[1] = first .. ", " .. status_text
  if mismatch then lines[#lines + 1] = mismatch end
  if size == 3 then return lines, mismatch == nil end
  local described = false
  if status == 0 and info then
    if info.name == "Find_Target" and size >= 5 and size == 5 + bytes[4] then
      lines[#lines + 1] = "found target " .. bytes[3] .. ", identifier (" .. bytes[4] .. "): " ..
                          hex_run(bytes, 5, size - 1)
      tree:add(f.target, range(3, 1))
      tree:add(f.identifier_length, range(4, 1))
      if bytes[4] > 0 then tree:add(f.identifier, range(5, bytes[4])) end
      described = true
    elseif info.name == "Target" and size >= 6 then
      local id_length = bytes[5]
      local at = 6 + id_length + 6
      if size >= at + 1 and size == at + 1 + bytes[at] then
        local state = target_states[bytes[4]] or ("state " .. hex(bytes[4]) .. " (unknown)")
        lines[#lines + 1] = "target " .. bytes[3] .. ", " .. state .. ", identifier (" ..
                            id_length .. "): " .. hex_run(bytes, 6, 5 + id_length)
        lines[#lines + 1] = "found with " .. hex_run(bytes, 6 + id_length, at - 1) .. ", " ..
                            data_text(bytes, size, at + 1)
        tree:add(f.target, range(3, 1))
        tree:add(f.state, range(4, 1), state)
        tree:add(f.identifier_length, range(5, 1))
        if id_length > 0 then tree:add(f.identifier, range(6, id_length)) end
        tree:add(f.found_with, range(6 + id_length, 6))
        tree:add(f.data_length, range(at, 1))
        if bytes[at] > 0 then tree:add(f.data, range(at + 1, bytes[at])) end
        described = true
      end
    elseif info.name == "DEP_REQ" then
      lines[#lines + 1] = data_text(bytes, size, 3)
      tree:add(f.data_length, range(0, 1), size - 3)
      tree:add(f.data, range(3, size - 3))
      described = true
    end
  end
  if not described then
    lines[#lines + 1] = data_text(bytes, size, 3) .. " (not in the simulator's format)"
    tree:add(f.data, range(3, size - 3))
  end
  return lines, mismatch == nil
end

-- Why a transfer failed, as `trace pcapng` comments it; nil when it did not.
local function failure(call, size, result)
  if result < 0 then
    return (call == 0 and "Ant_Send failed" or "Ant_Recv failed") .. " (result " .. result .. ")"
  end
  if call == 0 and result ~= size then
    return "Ant_Send took " .. result .. " of " .. size .. " bytes"
  end
  return nil
end

local function dissect_record(buffer, pinfo, tree)
  pinfo.cols.protocol = "nfcinit"
  local root = tree:add(nfcinit, buffer())
  if buffer:len() < record_header then
    root:add_proto_expert_info(expert_malformed, "a record header is " .. record_header ..
                               " bytes; this packet has " .. buffer:len())
    pinfo.cols.info = "malformed record"
    return
  end
  local version = buffer(0, 1):uint()
  local call = buffer(1, 1):uint()
  local size = buffer(16, 4):uint()
  local result = buffer(24, 4):int()
  local record = root:add(nfcinit, buffer(0, record_header), "Record")
  record:add(f.call, buffer(1, 1))
  record:add(f.shown, buffer(2, 1))
  record:add(f.line, buffer(4, 4))
  record:add(f.thread, buffer(8, 4))
  record:add(f.handle, buffer(12, 4))
  record:add(call == 0 and f.size_length or f.size_maximum, buffer(16, 4))
  record:add(f.wait, buffer(20, 4))
  local result_item = record:add(f.result, buffer(24, 4))
  local failed = failure(call, size, result)
  if failed then result_item:add_proto_expert_info(expert_failed, failed) end
  if version ~= 1 or calls[call] == nil then
    record:add_proto_expert_info(expert_malformed, "record header version " .. version ..
                                 ", call " .. call .. ": not one trace pcapng writes")
    pinfo.cols.info = "malformed record"
    return
  end

  -- The host hands frames to the module and takes its replies.
  pinfo.cols.src = call == 0 and "host" or "module"
  pinfo.cols.dst = call == 0 and "module" or "host"
  local count = buffer:len() - record_header
  local info = calls[call] or "record"
  if count == 0 then
    pinfo.cols.info = info .. (failed and (": " .. failed) or ": no bytes shown")
    return
  end
  local range = buffer(record_header, count)
  local bytes = {}
  for i = 0, count - 1 do bytes[i] = range(i, 1):uint() end
  local frame = root:add(nfcinit, range, call == 0 and "Command" or "Reply")
  local lines, sound = (call == 0 and dissect_command or dissect_reply)(range, bytes, count, frame)
  local decoded = frame:add(nfcinit, range, "As nfcinit decode shows it")
  for _, line in ipairs(lines) do decoded:add(f.decoded, range, line) end
  if not sound then
    frame:add_proto_expert_info(expert_malformed, table.concat(lines, "; "))
  end
  pinfo.cols.info = info .. " " .. lines[1] .. (failed and (" [" .. failed .. "]") or "")
end

function nfcinit.dissector(buffer, pinfo, tree)
  -- Whatever the bytes, an expert note, never a Lua error.
  local ok, message = pcall(dissect_record, buffer, pinfo, tree)
  if not ok then
    tree:add_proto_expert_info(expert_malformed, "cannot be decoded: " .. tostring(message))
  end
  return buffer:len()
end

DissectorTable.get("wtap_encap"):add(wtap_encaps.USER0, nfcinit)
