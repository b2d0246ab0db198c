-- nfcinit.lua: a Wireshark dissector for the captures `nfcinit trace pcapng`
-- writes from a trace (docs/trace-format.md, "The pcapng capture").  Each
-- packet is one record: a 28-byte record header (the call, shown=, the
-- trace line, thread=, handle=, length= or maximum=, wait=, result=, and
-- for a receive the command it answers) and the bytes the record shows, a
-- command frame or a reply.  Every field is named as `nfcinit decode` names
-- it, filterable as nfcinit.* (README.txt lists them); the lines decode
-- prints are there too (nfcinit.decoded), word for word.  A frame that does
-- not hold together (a length byte that disagrees with its bytes, a
-- parameter that is neither absent nor present) is marked as malformed, as
-- expert info; nothing in a packet makes the dissector fail.
--
--   tshark -X lua_script:nfcinit.lua -r session.pcapng
--   wireshark -X lua_script:nfcinit.lua session.pcapng
-- or copy it into Wireshark's personal Lua plugins folder (README.txt).
--
-- Speed: a capture holds hundreds of thousands of packets, and each call
-- into Wireshark's Lua API allocates.  So a packet's bytes are read once,
-- as a Lua string; the tree is built only when something looks at it (the
-- packet details, a filter, a tap or a column that names an nfcinit field:
-- TreeItem:referenced), and when it is not shown only with the fields that
-- are named; otherwise only the columns and the expert notes are made,
-- from the same decoding.  docs/performance.md has the figures.

local nfcinit = Proto("nfcinit", "nfcinit trace record")

local byte, sub, gsub, concat = string.byte, string.sub, string.gsub, table.concat

-- The tables below are copies of facts/operations.toml,
-- protocol/status_codes.cpp and facts/record_header.toml, made by `cmake
-- --build --preset native --target update-generated`; a test fails when
-- they are stale.  A command's data starts at its data, if it has any.

-- generated:begin commands-lua from facts/operations.toml
local commands = {
  [0x2000] = {name = "Target", min = 3, max = 3},
  [0x2102] = {name = "Find_Target", min = 9, max = 213, data = 9},
  [0x2103] = {name = "DEP_REQ", min = 5, max = 213, data = 5},
  [0x2104] = {name = "DEP_REQ", min = 5, max = 213, data = 5},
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

-- A reply names its command by the command's code, echoed.
local echoed = {}
for key, info in pairs(commands) do echoed[key % 256] = info end

-- The record header: where each field lies, from 0, and what its codes
-- name.
-- generated:begin record-header-lua from facts/record_header.toml
local record_header = 28
local record_layout = {
  {key = "version", at = 0, size = 1},
  {key = "call", at = 1, size = 1},
  {key = "shown", at = 2, size = 1},
  {key = "answers", at = 3, size = 1},
  {key = "line", at = 4, size = 4},
  {key = "thread", at = 8, size = 4},
  {key = "handle", at = 12, size = 4},
  {key = "size", at = 16, size = 4},
  {key = "wait", at = 20, size = 4},
  {key = "result", at = 24, size = 4},
}
local record_version = 1
local call_names = {[0] = "Ant_Send", [1] = "Ant_Recv"}
local shown_names = {[0] = "frame", [1] = "start", [2] = "length", [3] = "result", [4] = "maximum", [5] = "none"}
local answers_known = 0x80
-- generated:end record-header-lua
local at = {}  -- at.line: where the field line lies
for _, entry in ipairs(record_layout) do at[entry.key] = entry.at end
-- The first four bytes are read in one call.
assert(at.call == at.version + 1 and at.shown == at.version + 2 and at.answers == at.version + 3)

-- The fields, in the order README.txt describes them.
local f = {}
local fields = {}
local function field(key, proto_field)
  f[key] = proto_field
  fields[#fields + 1] = proto_field
end
field("call", ProtoField.uint8("nfcinit.record.call", "Call", base.DEC, call_names))
field("shown", ProtoField.uint8("nfcinit.record.shown", "shown=", base.DEC, shown_names))
field("answers", ProtoField.string("nfcinit.record.answers", "Answers"))
field("line", ProtoField.uint32("nfcinit.record.line", "Trace line", base.DEC))
field("thread", ProtoField.uint32("nfcinit.record.thread", "thread=", base.DEC))
field("handle", ProtoField.int32("nfcinit.record.handle", "handle=", base.DEC))
field("size_length", ProtoField.uint32("nfcinit.record.length", "length=", base.DEC))
field("size_maximum", ProtoField.uint32("nfcinit.record.maximum", "maximum=", base.DEC))
field("wait", ProtoField.int32("nfcinit.record.wait", "wait=", base.DEC))
field("result", ProtoField.int32("nfcinit.record.result", "result=", base.DEC))

field("command", ProtoField.string("nfcinit.command", "Command"))
field("length", ProtoField.uint8("nfcinit.length", "Length", base.DEC))
field("group", ProtoField.uint8("nfcinit.group", "Group", base.HEX))
field("code", ProtoField.uint8("nfcinit.code", "Code", base.HEX))
field("mode", ProtoField.string("nfcinit.mode", "Mode"))
field("p1", ProtoField.uint8("nfcinit.p1", "p1", base.HEX))
field("p2", ProtoField.uint8("nfcinit.p2", "p2", base.HEX))
field("p3_p4", ProtoField.uint8("nfcinit.p3_p4", "p3/p4", base.HEX))
field("p5", ProtoField.uint8("nfcinit.p5", "p5", base.HEX))
field("p6", ProtoField.uint8("nfcinit.p6", "p6", base.HEX, nil, 0x0F))
field("p7", ProtoField.uint8("nfcinit.p7", "p7", base.HEX, nil, 0xF0))
field("p8", ProtoField.uint8("nfcinit.p8", "p8", base.HEX, nil, 0x0F))
field("data_length", ProtoField.uint32("nfcinit.data_length", "Data length", base.DEC))
field("data", ProtoField.bytes("nfcinit.data", "Data", base.SPACE))
field("extra", ProtoField.bytes("nfcinit.extra", "Extra data", base.SPACE))

field("echo", ProtoField.uint8("nfcinit.echo", "Echo", base.HEX))
-- In decimal, as the operations return it, the byte's hex beside it.
field("status", ProtoField.uint8("nfcinit.status", "Status", base.DEC_HEX))
field("meaning", ProtoField.string("nfcinit.status.meaning", "Status meaning (simulated module)"))
field("target", ProtoField.uint8("nfcinit.target", "Target", base.DEC))
field("state", ProtoField.string("nfcinit.state", "State"))
field("identifier_length", ProtoField.uint8("nfcinit.identifier_length", "Identifier length",
                                            base.DEC))
field("identifier", ProtoField.bytes("nfcinit.identifier", "Identifier", base.SPACE))
field("found_with", ProtoField.bytes("nfcinit.found_with", "Found with", base.SPACE))

field("decoded", ProtoField.string("nfcinit.decoded", "Decoded"))
nfcinit.fields = fields

local expert_malformed = ProtoExpert.new("nfcinit.malformed", "Malformed frame",
                                         expert.group.MALFORMED, expert.severity.ERROR)
local expert_failed = ProtoExpert.new("nfcinit.failed", "Failed transfer",
                                      expert.group.RESPONSE_CODE, expert.severity.WARN)
local expert_status = ProtoExpert.new("nfcinit.status_other", "The module's status is not success",
                                      expert.group.RESPONSE_CODE, expert.severity.NOTE)
nfcinit.experts = {expert_malformed, expert_failed, expert_status}

-- The record header's fields as the tree shows them: size is length= of a
-- send and maximum= of a receive; answers, of a receive, the code of the
-- command it answers with bit 7 set (0 when unknown, and in captures of
-- nfcinit 1.1.0), is added with the command's name.
local header_fields = {call = f.call, shown = f.shown, answers = f.answers, line = f.line,
                       thread = f.thread, handle = f.handle, size = f.size_maximum,
                       wait = f.wait, result = f.result}
local header_layout = {}
for _, entry in ipairs(record_layout) do
  local field = header_fields[entry.key]
  if field then
    header_layout[#header_layout + 1] = {
      at = entry.at, size = entry.size, field = field,
      send = entry.key == "size" and f.size_length or nil, named = entry.key == "answers"}
  end
end

-- The unsigned and two's complement big-endian numbers at raw[at], from 0.
local function u32(raw, at)
  local b1, b2, b3, b4 = byte(raw, at + 1, at + 4)
  return ((b1 * 256 + b2) * 256 + b3) * 256 + b4
end
local function s32(raw, at)
  local value = u32(raw, at)
  return value >= 0x80000000 and value - 0x100000000 or value
end

-- What decode writes, from a frame's bytes (a Lua string; offsets from 0).
-- The decoders build decode's lines past the first only when asked to
-- (detail): without a tree, the Info column needs the first alone, and
-- the malformed note, which needs them all, is rare.

local hex = {}         -- hex[value]: "0a"
local hex_spaced = {}  -- hex_spaced["\10"]: "0a "
local decimal = {}     -- decimal[value]: "10", without a call to format
local digit = {}       -- digit[value]: "a", a nibble
for value = 0, 255 do
  hex[value] = string.format("%02x", value)
  hex_spaced[string.char(value)] = hex[value] .. " "
  decimal[value] = string.format("%d", value)
  if value < 16 then digit[value] = string.format("%x", value) end
end

local function high(value) return (value - value % 16) / 16 end

-- Bytes from to to (inclusive) as decode shows them: "aa bb cc".
local function hex_run(frame, from, to)
  if to < from then return "" end
  local spaced = gsub(sub(frame, from + 1, to + 1), ".", hex_spaced)
  return sub(spaced, 1, -2)
end

local function data_text(frame, size, from)
  if from >= size then return "no data" end
  return "data (" .. (size - from) .. "): " .. hex_run(frame, from, size - 1)
end

local function header_fields(length, group, code, size)
  if size > 2 then
    return "length " .. decimal[length] .. ", group " .. hex[group] .. ", code " .. hex[code]
  end
  if size > 1 then return "length " .. decimal[length] .. ", group " .. hex[group] end
  return "length " .. decimal[length]
end

-- decode's line for a length byte that disagrees with the bytes there.
local function length_mismatch(length, size)
  return "length byte says " .. decimal[length] .. " but there " ..
         (size == 1 and "is 1 byte" or ("are " .. size .. " bytes"))
end

-- A presence/value nibble pair: whether it is one, and decode's words.
local function optional_sound(value) return value == 0 or high(value) == 1 end
local function optional_text(value)
  if value == 0 then return "absent" end
  if high(value) == 1 then return "present, " .. digit[value % 16] end
  return hex[value] .. " (malformed: presence nibble " .. digit[high(value)] .. ")"
end

-- Whether the packet being dissected shows its tree (the packet details,
-- tshark -V or -T fields).  If not, a filter, a tap or a column wants a
-- few fields, and only those are added: each add costs more than asking.
local shown = false

-- Adds field over range(at, size) to tree, with value if it is not the
-- bytes' own; nil when nobody wants it.
local function add(tree, field, range, at, size, value)
  if not shown and not tree:referenced(field) then return nil end
  if value == nil then return tree:add(field, range(at, size)) end
  return tree:add(field, range(at, size), value)
end

-- The parameters of a command, each kind: whether they hold together,
-- decode's line (when detail) and their fields (when tree).
local function p1_p2(frame, detail, tree, range)
  if tree then
    add(tree, f.p1, range, 3, 1)
    add(tree, f.p2, range, 4, 1)
  end
  if not detail then return true end
  local p1, p2 = byte(frame, 4, 5)
  return true, "p1 " .. hex[p1] .. ", p2 " .. hex[p2]
end

local function find_target_parameters(frame, detail, tree, range)
  local p1, b4, b5, p5, b7, b8 = byte(frame, 4, 9)
  local sound = optional_sound(b4) and optional_sound(b5) and b8 < 16
  if tree then
    add(tree, f.p1, range, 3, 1)
    local p2 = add(tree, f.p2, range, 4, 1)
    if p2 then p2:append_text(" (" .. optional_text(b4) .. ")") end
    local p3_p4 = add(tree, f.p3_p4, range, 5, 1)
    if p3_p4 then p3_p4:append_text(" (" .. optional_text(b5) .. ")") end
    add(tree, f.p5, range, 6, 1)
    add(tree, f.p6, range, 7, 1)
    add(tree, f.p7, range, 7, 1)
    add(tree, f.p8, range, 8, 1)
  end
  if not detail then return sound end
  local line = "p1 " .. hex[p1] .. ", p2 " .. optional_text(b4) .. ", p3/p4 " ..
               optional_text(b5) .. ", p5 " .. hex[p5] .. ", p6 " .. digit[b7 % 16] .. ", p7 " ..
               digit[high(b7)] .. ", p8 " .. digit[b8 % 16]
  if b8 >= 16 then line = line .. " (malformed: high nibble " .. digit[high(b8)] .. ")" end
  return sound, line
end

-- What follows a command's three header bytes, by command: its
-- parameters (its data starts at the data of commands, if it has any).
local command_parameters = {
  Find_Target = find_target_parameters,
  DEP_REQ = p1_p2,
  RLS_REQ = p1_p2,
}

-- A command frame: decode's lines (the first alone unless detail) and
-- whether the frame holds together; adds its fields to tree, if any.
local function decode_command(frame, size, detail, tree, range)
  if size == 0 then return {"empty frame"}, false end
  local length, group, code = byte(frame, 1, 3)
  local info = size > 2 and commands[group * 256 + code] or nil
  if tree then
    add(tree, f.length, range, 0, 1)
    if size > 1 then add(tree, f.group, range, 1, 1) end
    if size > 2 then add(tree, f.code, range, 2, 1) end
  end
  if info == nil then
    local lines = {(size < 3 and "too short for a command: " or "unknown command: ") ..
                   header_fields(length, group, code, size)}
    if detail and length ~= size then lines[2] = length_mismatch(length, size) end
    return lines, false
  end
  local name = info.name
  if tree then add(tree, f.command, range, 1, 2, name) end
  local first = name .. ": " .. header_fields(length, group, code, size)
  if name == "DEP_REQ" then
    local mode = code == 0x03 and "0" or "other than 0"
    first = first .. " (mode " .. mode .. ")"
    if tree then add(tree, f.mode, range, 2, 1, mode) end
  end
  local lines = {first}
  local sound = length == size
  if detail and not sound then lines[2] = length_mismatch(length, size) end
  local min, max = info.min, info.max
  if size < min or size > max then
    sound = false
    if detail then
      local sizes = min == max and ("exactly " .. min) or (min .. " to " .. max)
      lines[#lines + 1] = size .. " bytes; " .. name .. " takes " .. sizes
    end
    if size < min then return lines, sound end
  end
  local parameters = command_parameters[name]
  if parameters then
    local fine, line = parameters(frame, detail, tree, range)
    sound = sound and fine
    lines[#lines + 1] = line
  end
  local data = info.data
  if data then
    if detail then lines[#lines + 1] = data_text(frame, size, data) end
    if tree then
      add(tree, f.data_length, range, 0, 1, size - data)
      if size > data then add(tree, f.data, range, data, size - data) end
    end
  end
  if size > max and min == max then
    if detail then lines[#lines + 1] = "extra " .. data_text(frame, size, max) end
    if tree then add(tree, f.extra, range, max, size - max) end
  end
  return lines, sound
end

local target_states = {[1] = "active", [2] = "deselected", [3] = "woken"}

-- What follows the status of a successful reply, by the command it
-- answers, in the simulator's format: adds its lines (to lines, if any)
-- and its fields (to tree, if any); false when the bytes are not in that
-- format.
local reply_bodies = {
  Find_Target = function(frame, size, lines, tree, range)
    local target, id_length = byte(frame, 4, 5)
    if size < 5 or size ~= 5 + id_length then return false end
    if lines then
      lines[#lines + 1] = "found target " .. decimal[target] .. ", identifier (" ..
                          decimal[id_length] .. "): " .. hex_run(frame, 5, size - 1)
    end
    if tree then
      add(tree, f.target, range, 3, 1)
      add(tree, f.identifier_length, range, 4, 1)
      if id_length > 0 then add(tree, f.identifier, range, 5, id_length) end
    end
    return true
  end,
  Target = function(frame, size, lines, tree, range)
    if size < 6 then return false end
    local target, state_byte, id_length = byte(frame, 4, 6)
    local at = 6 + id_length + 6
    if size < at + 1 or size ~= at + 1 + byte(frame, at + 1) then return false end
    local state = target_states[state_byte] or ("state " .. hex[state_byte] .. " (unknown)")
    if lines then
      lines[#lines + 1] = "target " .. decimal[target] .. ", " .. state .. ", identifier (" ..
                          decimal[id_length] .. "): " .. hex_run(frame, 6, 5 + id_length)
      lines[#lines + 1] = "found with " .. hex_run(frame, 6 + id_length, at - 1) .. ", " ..
                          data_text(frame, size, at + 1)
    end
    if tree then
      add(tree, f.target, range, 3, 1)
      add(tree, f.state, range, 4, 1, state)
      add(tree, f.identifier_length, range, 5, 1)
      if id_length > 0 then add(tree, f.identifier, range, 6, id_length) end
      add(tree, f.found_with, range, 6 + id_length, 6)
      add(tree, f.data_length, range, at, 1)
      if size > at + 1 then add(tree, f.data, range, at + 1, size - at - 1) end
    end
    return true
  end,
  DEP_REQ = function(frame, size, lines, tree, range)
    if lines then lines[#lines + 1] = data_text(frame, size, 3) end
    if tree then
      add(tree, f.data_length, range, 0, 1, size - 3)
      add(tree, f.data, range, 3, size - 3)
    end
    return true
  end,
}

-- A reply: as decode_command, then the line for the Info column, whose
-- status is in decimal as the operations return it, and the note for a
-- status other than success with the item it belongs to (if any).
local function decode_reply(frame, size, detail, tree, range)
  if size == 0 then return {"empty reply"}, false end
  local length, echo, status = byte(frame, 1, 3)
  local info = size > 1 and echoed[echo] or nil
  if tree then
    add(tree, f.length, range, 0, 1)
    if size > 1 then add(tree, f.echo, range, 1, 1) end
  end
  local answered = "reply"
  if info then
    answered = "reply to " .. info.name
    if tree then add(tree, f.command, range, 1, 1, info.name) end
  elseif size > 1 then
    answered = echo == 0xff and "reply to a frame naming no command" or
               ("reply echoing " .. hex[echo] .. " (no such command)")
  end
  local first = answered .. ": length " .. decimal[length]
  if size < 3 or length < 3 then
    local lines = {first .. ", too short to carry a status"}
    if detail and length ~= size then lines[2] = length_mismatch(length, size) end
    return lines, false
  end
  local meaning = status_meanings[status]
  local shown_status = "status " .. decimal[status] .. " (0x" .. hex[status] .. ")"
  if meaning then shown_status = shown_status .. ": " .. meaning end
  local status_item
  if tree then
    status_item = add(tree, f.status, range, 2, 1)
    if meaning then
      add(tree, f.meaning, range, 2, 1, meaning)
      if status_item then status_item:append_text(": " .. meaning .. ", in the simulated module") end
    end
  end
  local note = status ~= 0 and shown_status or nil
  local summary = first .. ", " .. shown_status
  local sound = length == size
  local lines
  if detail then
    local decoded_status = "status " .. hex[status] .. " (" .. decimal[status] .. ")"
    lines = {first .. ", " .. (meaning and (decoded_status .. ": " .. meaning) or decoded_status)}
    if not sound then lines[2] = length_mismatch(length, size) end
  end
  if size > 3 and (lines or tree) then
    local body = status == 0 and info and reply_bodies[info.name]
    if not (body and body(frame, size, lines, tree, range)) then
      if lines then
        lines[#lines + 1] = data_text(frame, size, 3) .. " (not in the simulator's format)"
      end
      if tree then add(tree, f.data, range, 3, size - 3) end
    end
  end
  return lines or {}, sound, summary, note, status_item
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

local this_dissector  -- for TreeItem:referenced, once registered

-- One packet; returns the bytes it took (all of them).
local function dissect_record(buffer, pinfo, tree)
  local cols = pinfo.cols
  cols.protocol = "nfcinit"
  -- Whether anyone looks at the tree: the packet details, a filter, a tap.
  local full = tree:referenced(this_dissector)
  shown = full and tree.visible
  local root = full and tree:add(nfcinit, buffer()) or tree
  local raw = buffer:raw()
  local length = #raw
  if length < record_header then
    root:add_proto_expert_info(expert_malformed, "a record header is " .. record_header ..
                               " bytes; this packet has " .. length)
    cols.info = "malformed record"
    return length
  end
  local version, call, _, answers = byte(raw, at.version + 1, at.answers + 1)
  local size = u32(raw, at.size)
  local result = s32(raw, at.result)
  local failed = failure(call, size, result)
  local answered = call == 1 and answers >= answers_known and echoed[answers - answers_known]
  local record, result_item
  if full then
    record = shown and root:add(nfcinit, buffer(0, record_header), "Record") or root
    for _, entry in ipairs(header_layout) do
      if not entry.named then
        local item = add(record, call == 0 and entry.send or entry.field, buffer, entry.at,
                         entry.size)
        if entry.field == f.result then result_item = item end
      elseif answered then
        add(record, entry.field, buffer, entry.at, entry.size, answered.name)
      end
    end
  end
  if failed then (result_item or root):add_proto_expert_info(expert_failed, failed) end
  if version ~= record_version or call_names[call] == nil then
    (record or root):add_proto_expert_info(expert_malformed, "record header version " .. version ..
                                           ", call " .. call .. ": not one trace pcapng writes")
    cols.info = "malformed record"
    return length
  end

  -- The host hands frames to the module and takes its replies.
  local sending = call == 0
  cols.src = sending and "host" or "module"
  cols.dst = sending and "module" or "host"
  local count = length - record_header
  local prefix = call_names[call]
  if count == 0 then
    -- No reply to name its command: the one the receive answers does.
    if answered then
      prefix = prefix .. " answering " .. answered.name
      if full then
        local item = add(root, f.command, buffer, at.answers, 1, answered.name)
        if item then item:append_text(" (the command this receive answers)") end
      end
    end
    cols.info = prefix .. (failed and (": " .. failed) or ": no bytes shown")
    return length
  end
  local frame = sub(raw, record_header + 1)
  local decode = sending and decode_command or decode_reply
  local range, frame_tree
  if full then
    range = buffer(record_header, count)
    frame_tree = shown and root:add(nfcinit, range, sending and "Command" or "Reply") or root
  end
  local detail = full and (shown or root:referenced(f.decoded))
  local lines, sound, summary, note, note_item = decode(frame, count, detail, frame_tree, range)
  if note then (note_item or frame_tree or root):add_proto_expert_info(expert_status, note) end
  if detail then
    local decoded = shown and frame_tree:add(nfcinit, range, "As nfcinit decode shows it") or root
    for i = 1, #lines do decoded:add(f.decoded, range, lines[i]) end
  end
  if not sound then
    if not detail then lines = decode(frame, count, true) end
    (frame_tree or root):add_proto_expert_info(expert_malformed, concat(lines, "; "))
  end
  cols.info = prefix .. " " .. (summary or lines[1]) .. (failed and (" [" .. failed .. "]") or "")
  return length
end

function nfcinit.dissector(buffer, pinfo, tree)
  -- Whatever the bytes, an expert note, never a Lua error.
  local ok, taken = pcall(dissect_record, buffer, pinfo, tree)
  if ok then return taken end
  tree:add_proto_expert_info(expert_malformed, "cannot be decoded: " .. tostring(taken))
  return buffer:len()
end

this_dissector = Dissector.get("nfcinit")
DissectorTable.get("wtap_encap"):add(wtap_encaps.USER0, nfcinit)
