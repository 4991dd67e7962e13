pcall(string.find, string.rep("a", 600), string.rep("a?", 300))
pcall(string.find, string.rep("a", 30), string.rep("a*", 20) .. "b")
local t = {} t[0] = t t[2] = t
NSArray:arrayWithArray_(t)
local s = "x" for i = 1, 40 do s = s .. s end
