#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file.

    python3 scripts/make-icon.py [OUT.ico]      # app/TolvaneDrop.ico unless named
    python3 scripts/make-icon.py --check        # fails unless app/TolvaneDrop.ico is what it draws
    python3 scripts/make-icon.py --png FOLDER   # also each size as a PNG, to look at

The picture is drawn here, in code: a light tile, a blue drop falling onto it,
and below the drop the tool's own progress bar, its fill fading from black to
the bar's blue. Every size is drawn from the same shapes, each edge
anti-aliased by its distance to the pixel's centre, the straight edges put on
whole pixels so that the small sizes stay sharp.

The sizes are those Windows asks for: 16, 20 and 24 pixels for the small icon
at 100, 125 and 150 % (the caption, the taskbar's small buttons), 32 and 48 for
the big one, 256 for Explorer's large views. 16 to 48 are 32-bit images with
an alpha channel, as every Windows since XP reads them; 256 is stored as a
PNG, which Windows reads since Vista: as a bitmap it alone would weigh 256 KiB.

Only the standard library, and no float function but sqrt, which IEEE 754
rounds the same everywhere; the PNG is compressed by the deflate coder below
rather than by zlib, whose output differs between zlib's versions and forks.
The same script gives the same bytes on any machine, which --check relies on.
"""
import heapq
import math
import os
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 48, 256)
PNG_FROM = 256  # sizes from this up are stored as PNG

# Colours, 0-255 (red, green, blue).
TILE_TOP = (255, 255, 255)
TILE_BOTTOM = (214, 224, 236)
TILE_BORDER = (112, 128, 150)
DROP_TOP = (40, 160, 225)
DROP_BOTTOM = (0, 92, 150)
DROP_SHINE = (255, 255, 255)
BAR_REMAINING = (200, 200, 210)  # the progress bar's colours
BAR_FADE_START = (0, 0, 0)
BAR_FADE_END = (0, 120, 180)


# ---- drawing -------------------------------------------------------------


def clamp01(value):
    return 0.0 if value < 0.0 else 1.0 if value > 1.0 else value


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def rounded_box_distance(x, y, left, top, right, bottom, radius):
    """Signed distance from (x, y) to a box with rounded corners, < 0 inside."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    qx = abs(x - cx) - (right - left) / 2 + radius
    qy = abs(y - cy) - (bottom - top) / 2 + radius
    outside = math.sqrt(max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2)
    return outside + min(max(qx, qy), 0.0) - radius


def drop_distance(x, y, cx, cy, radius, tip):
    """Signed distance to a drop: a circle of `radius` round (cx, cy) drawn out
    upwards to a point `tip` above its centre, its sides tangent to the circle."""
    px, py = abs(x - cx), cy - y  # y up, from the centre
    tip_radius = radius * 0.04
    b = (radius - tip_radius) / tip
    a = math.sqrt(1.0 - b * b)
    k = -b * px + a * py
    if k < 0.0:
        return math.sqrt(px * px + py * py) - radius
    if k > a * tip:
        return math.sqrt(px * px + (py - tip) ** 2) - tip_radius
    return a * px + b * py - radius


def circle_distance(x, y, cx, cy, radius):
    return math.sqrt((x - cx) ** 2 + (y - cy) ** 2) - radius


def draw(size):
    """The icon at `size` pixels: rows of (red, green, blue, alpha), 0-255,
    straight (not premultiplied) alpha, top row first."""
    s = float(size)

    def snap(fraction):
        return round(fraction * size)

    # The shapes in pixels; straight edges on whole pixels.
    margin = snap(1 / 32)
    tile = (margin, margin, size - margin, size - margin)
    tile_radius = max(2.0, s * 0.19)
    border = max(1.0, round(s / 48))
    bar_top, bar_bottom = snap(0.70), snap(0.82)
    if bar_bottom - bar_top < 2:
        bar_bottom = bar_top + 2
    bar_left, bar_right = snap(0.18), size - snap(0.18)
    bar_radius = (bar_bottom - bar_top) * 0.3
    bar_fill = bar_left + round((bar_right - bar_left) * 0.62)
    bar_edge = max(1.0, round(s / 64))  # the bar's frame, in the border colour
    # The drop between the tile's top and the bar, a gap from each.
    drop_radius = s * 0.17
    drop_bottom = bar_top - bar_edge - max(1.0, s * 0.04)
    drop_x, drop_y = s / 2, drop_bottom - drop_radius
    drop_tip = drop_y - (tile[1] + border + max(1.0, s * 0.07))
    shine = size >= 32  # a crescent of light on the drop, too fine for less

    rows = []
    for j in range(size):
        y = j + 0.5
        row = []
        for i in range(size):
            x = i + 0.5
            # Premultiplied red, green, blue and alpha, 0-1, painted bottom up.
            pixel = [0.0, 0.0, 0.0, 0.0]

            def paint(colour, coverage):
                if coverage <= 0.0:
                    return
                for c in range(3):
                    pixel[c] = colour[c] / 255 * coverage + pixel[c] * (1.0 - coverage)
                pixel[3] = coverage + pixel[3] * (1.0 - coverage)

            def cover(distance):
                return clamp01(0.5 - distance)

            outer = rounded_box_distance(x, y, *tile, tile_radius)
            paint(TILE_BORDER, cover(outer))
            inner = rounded_box_distance(
                x, y, tile[0] + border, tile[1] + border, tile[2] - border,
                tile[3] - border, tile_radius - border)
            t = clamp01((y - tile[1]) / (tile[3] - tile[1]))
            paint(mix(TILE_TOP, TILE_BOTTOM, t), cover(inner))

            frame = rounded_box_distance(
                x, y, bar_left - bar_edge, bar_top - bar_edge, bar_right + bar_edge,
                bar_bottom + bar_edge, bar_radius + bar_edge)
            paint(TILE_BORDER, cover(frame))
            bar = rounded_box_distance(x, y, bar_left, bar_top, bar_right, bar_bottom, bar_radius)
            if x < bar_fill:
                fade = clamp01((x - bar_left) / (bar_fill - bar_left))
                colour = mix(BAR_FADE_START, BAR_FADE_END, fade)
            else:
                colour = BAR_REMAINING
            paint(colour, cover(bar))

            drop = drop_distance(x, y, drop_x, drop_y, drop_radius, drop_tip)
            t = clamp01((y - (drop_y - drop_tip)) / (drop_tip + drop_radius))
            paint(mix(DROP_TOP, DROP_BOTTOM, t), cover(drop))
            if shine:
                lit = circle_distance(x, y, drop_x, drop_y, drop_radius * 0.72)
                shade = circle_distance(x, y, drop_x + drop_radius * 0.1,
                                        drop_y + drop_radius * 0.07, drop_radius * 0.72)
                paint(DROP_SHINE, cover(lit) * (1.0 - cover(shade)) * 0.5)

            alpha = pixel[3]
            if alpha <= 0.0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(clamp01(pixel[c] / alpha) * 255 + 0.5) for c in range(3)) +
                           (int(alpha * 255 + 0.5),))
        rows.append(row)
    return rows


# ---- deflate (RFC 1951), dynamic Huffman codes ---------------------------

LENGTH_BASE = (3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83,
               99, 115, 131, 163, 195, 227, 258)
LENGTH_EXTRA = (0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
                0)
DIST_BASE = (1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025,
             1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577)
DIST_EXTRA = (0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12,
              12, 13, 13)
CODE_LENGTH_ORDER = (16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15)


def code_of(value, bases):
    """The index of the last base at or below value."""
    lo, hi = 0, len(bases) - 1
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if bases[mid] <= value:
            lo = mid
        else:
            hi = mid - 1
    return lo


def find_matches(data):
    """Literals (ints) and (length, distance) pairs: LZ77 with hash chains over a
    32 KiB window, taking the longest match, or the next byte's if longer."""
    tokens = []
    heads = {}
    chain = [0] * len(data)
    n = len(data)

    def longest(at):
        if at + 3 > n:
            return 0, 0
        best_len, best_dist = 0, 0
        candidate = heads.get(data[at:at + 3], -1)
        tries = 128
        limit = min(258, n - at)
        while candidate >= 0 and at - candidate <= 32768 and tries > 0:
            if data[candidate + best_len] == data[at + best_len]:
                length = 0
                while length < limit and data[candidate + length] == data[at + length]:
                    length += 1
                if length > best_len:
                    best_len, best_dist = length, at - candidate
                    if length == limit:
                        break
            candidate = chain[candidate]
            tries -= 1
        return (best_len, best_dist) if best_len >= 3 else (0, 0)

    def insert(at):
        if at + 3 <= n:
            key = data[at:at + 3]
            chain[at] = heads.get(key, -1)
            heads[key] = at

    at = 0
    while at < n:
        length, dist = longest(at)
        if length:
            insert(at)
            next_length, _ = longest(at + 1) if length < 32 else (0, 0)
            if next_length > length:
                tokens.append(data[at])
                at += 1
                continue
            for k in range(1, length):
                insert(at + k)
            tokens.append((length, dist))
            at += length
        else:
            insert(at)
            tokens.append(data[at])
            at += 1
    return tokens


def huffman_lengths(frequencies, limit):
    """Code lengths of at most `limit` bits for the symbols' frequencies."""
    freqs = list(frequencies)
    while True:
        heap = [(f, i, (i,)) for i, f in enumerate(freqs) if f > 0]
        lengths = [0] * len(freqs)
        if len(heap) == 1:
            lengths[heap[0][1]] = 1
            return lengths
        heapq.heapify(heap)
        order = len(freqs)
        while len(heap) > 1:
            f1, _, s1 = heapq.heappop(heap)
            f2, _, s2 = heapq.heappop(heap)
            for s in s1 + s2:
                lengths[s] += 1
            heapq.heappush(heap, (f1 + f2, order, s1 + s2))
            order += 1
        if max(lengths) <= limit:
            return lengths
        freqs = [(f + 1) // 2 if f > 0 else 0 for f in freqs]


def canonical_codes(lengths):
    codes = [0] * len(lengths)
    code = 0
    for bits in range(1, 16):
        for symbol, length in enumerate(lengths):
            if length == bits:
                codes[symbol] = code
                code += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.bits = 0
        self.count = 0

    def write(self, value, count):
        self.bits |= value << self.count
        self.count += count
        while self.count >= 8:
            self.out.append(self.bits & 0xFF)
            self.bits >>= 8
            self.count -= 8

    def write_code(self, code, length):
        reversed_code = 0
        for _ in range(length):
            reversed_code = (reversed_code << 1) | (code & 1)
            code >>= 1
        self.write(reversed_code, length)

    def finish(self):
        if self.count:
            self.out.append(self.bits & 0xFF)
        return bytes(self.out)


def run_length_codes(lengths):
    """The code lengths as the symbols 0-18 of RFC 1951, 3.2.7, with their extra bits."""
    result = []
    i = 0
    while i < len(lengths):
        value = lengths[i]
        run = 1
        while i + run < len(lengths) and lengths[i + run] == value:
            run += 1
        i += run
        if value == 0:
            while run >= 11:
                take = min(run, 138)
                result.append((18, take - 11, 7))
                run -= take
            if run >= 3:
                result.append((17, run - 3, 3))
                run = 0
        else:
            result.append((value, 0, 0))
            run -= 1
            while run >= 3:
                take = min(run, 6)
                result.append((16, take - 3, 2))
                run -= take
        result.extend((value, 0, 0) for _ in range(run))
    return result


def deflate(data):
    tokens = find_matches(data)
    lit_freq = [0] * 286
    dist_freq = [0] * 30
    for token in tokens:
        if isinstance(token, int):
            lit_freq[token] += 1
        else:
            lit_freq[257 + code_of(token[0], LENGTH_BASE)] += 1
            dist_freq[code_of(token[1], DIST_BASE)] += 1
    lit_freq[256] = 1
    if not any(dist_freq):
        dist_freq[0] = 1
    lit_lengths = huffman_lengths(lit_freq, 15)
    dist_lengths = huffman_lengths(dist_freq, 15)
    hlit = max(257, max(i for i, x in enumerate(lit_lengths) if x) + 1)
    hdist = max(1, max(i for i, x in enumerate(dist_lengths) if x) + 1)
    header = run_length_codes(lit_lengths[:hlit] + dist_lengths[:hdist])
    cl_freq = [0] * 19
    for symbol, _, _ in header:
        cl_freq[symbol] += 1
    cl_lengths = huffman_lengths(cl_freq, 7)
    hclen = max(4, max(i for i, s in enumerate(CODE_LENGTH_ORDER) if cl_lengths[s]) + 1)

    w = BitWriter()
    w.write(1, 1)  # the last block
    w.write(2, 2)  # dynamic Huffman codes
    w.write(hlit - 257, 5)
    w.write(hdist - 1, 5)
    w.write(hclen - 4, 4)
    for s in CODE_LENGTH_ORDER[:hclen]:
        w.write(cl_lengths[s], 3)
    cl_codes = canonical_codes(cl_lengths)
    for symbol, extra, extra_bits in header:
        w.write_code(cl_codes[symbol], cl_lengths[symbol])
        if extra_bits:
            w.write(extra, extra_bits)
    lit_codes = canonical_codes(lit_lengths)
    dist_codes = canonical_codes(dist_lengths)
    for token in tokens:
        if isinstance(token, int):
            w.write_code(lit_codes[token], lit_lengths[token])
            continue
        length, dist = token
        lc = code_of(length, LENGTH_BASE)
        w.write_code(lit_codes[257 + lc], lit_lengths[257 + lc])
        if LENGTH_EXTRA[lc]:
            w.write(length - LENGTH_BASE[lc], LENGTH_EXTRA[lc])
        dc = code_of(dist, DIST_BASE)
        w.write_code(dist_codes[dc], dist_lengths[dc])
        if DIST_EXTRA[dc]:
            w.write(dist - DIST_BASE[dc], DIST_EXTRA[dc])
    w.write_code(lit_codes[256], lit_lengths[256])
    return w.finish()


def zlib_stream(data):
    compressed = b"\x78\xda" + deflate(data) + struct.pack(">I", zlib.adler32(data))
    if zlib.decompress(compressed) != data:  # zlib only reads it back
        raise RuntimeError("the deflate coder wrote a stream that does not decode")
    return compressed


# ---- file formats --------------------------------------------------------


def png(rows):
    """A PNG of 8-bit RGBA, each row's filter the one with the smallest sum of
    absolute differences, the usual choice."""
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    previous = bytes(width * 4)
    for row in rows:
        line = bytes(v for pixel in row for v in pixel)
        best = None
        for kind in range(5):
            filtered = bytearray([kind])
            for i, value in enumerate(line):
                left = line[i - 4] if i >= 4 else 0
                up = previous[i]
                up_left = previous[i - 4] if i >= 4 else 0
                if kind == 0:
                    predictor = 0
                elif kind == 1:
                    predictor = left
                elif kind == 2:
                    predictor = up
                elif kind == 3:
                    predictor = (left + up) // 2
                else:
                    p = left + up - up_left
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                    predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                filtered.append((value - predictor) & 0xFF)
            cost = sum(v if v < 128 else 256 - v for v in filtered[1:])
            if best is None or cost < best[0]:
                best = (cost, filtered)
        raw += best[1]
        previous = line

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib_stream(bytes(raw))) + chunk(b"IEND", b""))


def dib(rows):
    """An icon's bitmap: a BITMAPINFOHEADER of twice the height, the BGRA rows
    bottom up, then the 1-bit mask (set where the pixel is transparent), its
    rows padded to 32 bits."""
    height, width = len(rows), len(rows[0])
    colour = bytearray()
    mask = bytearray()
    mask_row_bytes = (width + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for i, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico(images):
    """An .ico file of (size, data) images, the smallest first."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def icon_file(png_folder=None):
    images = []
    for size in SIZES:
        rows = draw(size)
        encoded = png(rows)
        if png_folder:
            with open(os.path.join(png_folder, f"icon-{size}.png"), "wb") as f:
                f.write(encoded)
        images.append((size, encoded if size >= PNG_FROM else dib(rows)))
    return ico(images)


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    committed = os.path.join(root, "app", "TolvaneDrop.ico")
    args = argv[1:]
    png_folder = None
    if len(args) >= 2 and args[0] == "--png":
        png_folder = args[1]
        os.makedirs(png_folder, exist_ok=True)
        args = args[2:]
    if args == ["--check"]:
        drawn = icon_file(png_folder)
        with open(committed, "rb") as f:
            if f.read() != drawn:
                sys.exit(f"make-icon.py: {committed} is not what scripts/make-icon.py draws; "
                         "run it and commit the icon")
        print(f"make-icon.py: {os.path.relpath(committed, root)} is what the script draws "
              f"({len(drawn)} bytes)")
        return
    if len(args) > 1 or (args and args[0].startswith("-")):
        sys.exit(__doc__)
    out = args[0] if args else committed
    data = icon_file(png_folder)
    with open(out, "wb") as f:
        f.write(data)
    print(f"make-icon.py: wrote {out} ({len(data)} bytes)")


if __name__ == "__main__":
    main(sys.argv)
