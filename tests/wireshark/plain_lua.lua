-- nfcinit.lua in a plain Lua, with just enough of Wireshark's Lua API
-- stubbed to run it: Wireshark 4.4 and later embed Lua 5.4, where numbers
-- are integers or floats and a float concatenates as "2.0", while Debian's
-- tshark embeds 5.2.  For each packet (a line of hex in PACKETS) it prints
-- the Info column, then each line decode gives ("  decoded ...") and each
-- expert note ("  note ...").  With a tree (full), every field is wanted;
-- without (light), none.
--
--   lua5.4 plain_lua.lua NFCINIT_LUA full|light PACKETS
local script, mode, packets = arg[1], arg[2], arg[3]
local with_tree = mode == "full"

local printed = {}
local Tree = {}
Tree.__index = Tree
local function new_tree() return setmetatable({visible = with_tree}, Tree) end
function Tree:add(field, _, value)
  if field.abbrev == "nfcinit.decoded" then printed[#printed + 1] = "decoded " .. value end
  return new_tree()
end
function Tree:referenced() return with_tree end
function Tree:append_text() end
function Tree:add_proto_expert_info(_, text) printed[#printed + 1] = "note " .. text end

local function named(abbrev) return {abbrev = abbrev} end
ProtoField = setmetatable({}, {__index = function() return named end})
ProtoExpert = {new = named}
base = {DEC = 1, HEX = 2, DEC_HEX = 3, SPACE = 4}
expert = {group = {MALFORMED = 1, RESPONSE_CODE = 2},
          severity = {ERROR = 1, WARN = 2, NOTE = 3}}
local proto = {}
function Proto() return proto end
Dissector = {get = function() return {} end}
DissectorTable = {get = function() return {add = function() end} end}
wtap_encaps = {USER0 = 45}
dofile(script)

for line in io.lines(packets) do
  local raw = line:gsub("..", function(pair) return string.char(tonumber(pair, 16)) end)
  local range = setmetatable({}, {__call = function(self) return self end})
  local buffer = setmetatable({raw = function() return raw end, len = function() return #raw end},
                              {__call = function() return range end})
  local cols = {}
  printed = {}
  proto.dissector(buffer, {cols = cols}, new_tree())
  print(cols.info)
  for _, text in ipairs(printed) do print("  " .. text) end
end
