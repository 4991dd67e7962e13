local t = {} t[3e9] = 1 t[0/0 ~= 0/0 and 1 or 2] = 2
pcall(table.insert, t, 0/0, 1)
pcall(os.time, {year = 2^31, month = 1, day = 1})
s = string.format("%d %x %c", 1e300, -1e300, 2^40) .. string.rep("x", 2^31)
