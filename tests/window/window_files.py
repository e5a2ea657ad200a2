"""The real-window tests' picture files: binary PPM snapshots read back as
pixels, and 24-bit Windows bitmaps written as the game's backgrounds.
Colours are 0xBBGGRR, as the game writes them.

    python3 window_files.py write-bmp FILE WIDTH HEIGHT B G R
        a bottom-up bitmap whose pixel (x, y) has the blue, green and red
        given as python expressions of x and y (each taken & 255)
"""
import struct
import sys


def read_ppm(path):
    """(width, height, pixel bytes) of an 8-bit binary PPM."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit binary PPM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def colour(image, x, y):
    """The pixel's colour as 0xBBGGRR, None outside the picture."""
    width, height, pixels = image
    if not (0 <= x < width and 0 <= y < height):
        return None
    r, g, b = pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
    return b << 16 | g << 8 | r


def write_bmp(name, width, height, pixel):
    """A 24-bit bottom-up bitmap; pixel(x, y) gives (blue, green, red)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            row += bytes(pixel(x, y))
        rows.append(bytes(row) + bytes(stride - width * 3))
    pixels = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(name, "wb") as out:
        out.write(header + pixels)


def main(args):
    if len(args) == 7 and args[0] == "write-bmp":
        channels = eval("lambda x, y: (" + ", ".join("(%s) & 255" % e for e in args[4:7]) + ")")
        write_bmp(args[1], int(args[2]), int(args[3]), channels)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
