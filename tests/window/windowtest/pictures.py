"""Pictures: snapshots of windows, binary PPM files, the 24-bit Windows
bitmaps written as backgrounds, and exact comparisons.

A Picture holds its pixels as the PPM does, red, green, blue; colour(x, y)
gives them as the game writes them, 0xBBGGRR. Comparisons are pixel for
pixel, and a failure lists how many pixels differ and the first ones.
"""
import struct
import subprocess

from .core import fail, scratch, stretched, wait_until


class Picture:
    def __init__(self, width, height, pixels, path=None):
        self.width, self.height, self.pixels, self.path = width, height, bytes(pixels), path

    @property
    def size(self):
        return self.width, self.height

    def colour(self, x, y):
        """The pixel's colour as 0xBBGGRR, None outside the picture."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        at = (y * self.width + x) * 3
        r, g, b = self.pixels[at:at + 3]
        return b << 16 | g << 8 | r

    def colours(self, left, top, right, bottom):
        """The colours of a box, right and bottom excluded, row by row."""
        return [self.colour(x, y) for y in range(top, bottom) for x in range(left, right)]

    def __eq__(self, other):
        return self.size == other.size and self.pixels == other.pixels

    def write(self, path):
        with open(path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % self.size + self.pixels)
        self.path = path
        return self


def read_ppm(path):
    """An 8-bit binary PPM."""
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
    if fields[0] != b"P6" or fields[3] != b"255":
        fail("%s is not an 8-bit binary PPM" % path)
    return Picture(int(fields[1]), int(fields[2]), data[pos + 1:], path)


def picture_of(width, height, colour):
    """A picture whose pixel (x, y) has colour(x, y), 0xBBGGRR."""
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            c = colour(x, y)
            pixels += bytes((c & 255, c >> 8 & 255, c >> 16 & 255))
    return Picture(width, height, pixels)


def scaled(picture, factor):
    """The picture with every pixel a factor x factor block."""
    rows = []
    for y in range(picture.height):
        row = picture.pixels[y * picture.width * 3:(y + 1) * picture.width * 3]
        wide = b"".join(row[3 * x:3 * x + 3] * factor for x in range(picture.width))
        rows += [wide] * factor
    return Picture(picture.width * factor, picture.height * factor, b"".join(rows))


def write_bmp(path, width, height, colour):
    """A 24-bit bottom-up Windows bitmap whose pixel (x, y) has colour(x, y),
    0xBBGGRR."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            c = colour(x, y)
            row += bytes((c >> 16 & 255, c >> 8 & 255, c & 255))
        rows.append(bytes(row) + bytes(stride - width * 3))
    pixels = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + pixels)


def snapshot(wid, name):
    """The window's client area now (`import`, kept as $SCRATCH/NAME.ppm)."""
    path = scratch() / (name + ".ppm")
    try:  # import waits without end for a window that went away meanwhile
        done = subprocess.run(["import", "-window", str(wid), "-depth", "8", "ppm:%s" % path],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
    except subprocess.TimeoutExpired:
        done = None
    if done is None or done.returncode != 0:
        fail("could not capture window %s" % wid)
    return read_ppm(path)


def differences(shot, expected):
    """The pixels where two pictures of one size differ, as (x, y)."""
    width = expected.width
    found = []
    for y in range(expected.height):
        row = slice(y * width * 3, (y + 1) * width * 3)
        if shot.pixels[row] != expected.pixels[row]:
            found += [(x, y) for x in range(width) if shot.colour(x, y) != expected.colour(x, y)]
    return found


def mismatch(shot, expected):
    """None when the two hold the same pixels, else what differs: the sizes,
    or how many pixels and the first ones."""
    if shot.size != expected.size:
        return "size %dx%d, expected %dx%d" % (shot.size + expected.size)
    if shot.pixels == expected.pixels:
        return None
    wrong = differences(shot, expected)
    return "%d pixels differ, first ones (x, y):\n%s" % (len(wrong), "\n".join(
        "  (%d, %d): 0x%06X, expected 0x%06X" % (x, y, shot.colour(x, y), expected.colour(x, y))
        for x, y in wrong[:10]))


def expect_same(shot, expected, what):
    """Fails unless the two pictures are the same, pixel for pixel."""
    wrong = mismatch(shot, expected)
    if wrong:
        fail("%s: %s" % (what, wrong))


def check_pixels(shot, spots, what):
    """Each (x, y, colour) must hold; fails listing the first mismatches."""
    spots = list(spots)
    wrong = ["(%d, %d): %s, expected 0x%06X" % (x, y, "outside" if shot.colour(x, y) is None else
                                                "0x%06X" % shot.colour(x, y), c)
             for x, y, c in spots if shot.colour(x, y) != c]
    if wrong:
        fail("pixels of %s differ: %d of %d, first ones:\n%s" % (what, len(wrong), len(spots),
                                                                   "\n".join("  " + w for w in wrong[:10])))


def wait_picture(wid, expected, what, seconds=10):
    """Waits until the window shows EXPECTED exactly; returns the snapshot
    that matched. On failure lists how the last snapshot differs."""
    shots = []
    shows = lambda: shots.append(snapshot(wid, "shown")) or shots[-1] == expected
    if not wait_until(seconds, shows):
        last = snapshot(wid, "last")
        fail("the window did not show %s within %g s: %s" % (what, stretched(seconds), mismatch(last, expected)))
    return shots[-1]
