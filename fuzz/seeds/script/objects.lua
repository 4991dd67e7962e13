local s = NSString:stringWithString_("text")
local list = settings.list
for i = 0, list.n do x = tostring(list[i]) end
local d = NSDictionary:dictionaryWithObject_forKey_(3, "k")
y = d:objectForKey_("k") + (s:length() or 0)
function onBeat(beats) z = beats[0] end
