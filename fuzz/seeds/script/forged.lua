local fake = setmetatable({}, {__lua_objc_id = NSString})
r = ("").description(fake)
r = NSString:stringWithString_(fake)
