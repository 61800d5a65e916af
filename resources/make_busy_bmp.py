# Writes busy.bmp (run from resources/): a 64 x 78, 4-bit strip of three 26-pixel frames stacked
# vertically, the busy animation of the edit dialog.
import struct
W, H, FH = 64, 78, 26
pal = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
       (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
font = {
 'B': ["1111.","1...1","1...1","1111.","1...1","1...1","1111."],
 'U': ["1...1","1...1","1...1","1...1","1...1","1...1",".111."],
 'S': [".1111","1....","1....",".111.","....1","....1","1111."],
 'Y': ["1...1","1...1",".1.1.","..1..","..1..","..1..","..1.."],
}
px = [[4]*W for _ in range(H)]  # navy background
for f in range(3):
    top = f*FH
    # a one-pixel light frame around each frame
    for x in range(W):
        px[top][x] = 7; px[top+FH-1][x] = 8
    for y in range(top, top+FH):
        px[y][0] = 7; px[y][W-1] = 8
    # the letters, each lit in turn
    x0 = 4
    for i, ch in enumerate("BUSY"):
        col = 11 if i == f or (f == 2 and i == 3) else 15
        for r, row in enumerate(font[ch]):
            for c, bit in enumerate(row):
                if bit == '1':
                    for dy in range(2):
                        for dx in range(2):
                            px[top+5+2*r+dy][x0+i*11+2*c+dx] = col
    # three dots on the right; the dot of the frame is bright
    for d in range(3):
        col = 14 if d == f else 6
        for dy in range(3):
            for dx in range(3):
                px[top+6+d*5+dy][52+dx+ (2 if d == 1 else 0)] = col
stride = ((4*W+31)//32)*4
rows = b''
for y in range(H-1, -1, -1):
    row = bytearray(stride)
    for x in range(W):
        v = px[y][x]
        row[x//2] |= v << 4 if x % 2 == 0 else v
    rows += bytes(row)
table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r,g,b) in pal)
off = 14+40+len(table)
hdr = struct.pack('<2sIHHI', b'BM', off+len(rows), 0, 0, off)
info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
open('busy.bmp','wb').write(hdr+info+table+rows)
