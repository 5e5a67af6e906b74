"""Reads the screen captures that xwd writes (X Window Dump, 24/32-bit TrueColor ZPixmap) and
writes them as PNG, so that a test can look at pixels and a person at the picture."""

import struct
import zlib

_HEADER = struct.Struct(">25I")


class Capture:
    """A capture as rows of (r, g, b) bytes: width, height and the pixel bytes, 3 per pixel."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        rows = [self.rgb[(r * self.width + x0) * 3:(r * self.width + x1) * 3] for r in range(y0, y1)]
        return Capture(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[r * self.width * 3:(r + 1) * self.width * 3]
                       for r in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def parse(data):
    """A Capture from the bytes of an xwd file (the root window or one window)."""
    fields = _HEADER.unpack_from(data, 0)
    header_size, version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("unsupported xwd capture (version %d, format %d, %d bits per pixel)"
                         % (version, pixmap_format, bits_per_pixel))
    offset = header_size + ncolors * 12
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    out = bytearray(width * height * 3)
    o = 0
    for y in range(height):
        row = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        if order == "little" and (rs, gs, bs) == (16, 8, 0):
            # The common case (BGR or BGRX): slice the channels out at once.
            out[o:o + width * 3:3] = row[2::step]
            out[o + 1:o + width * 3:3] = row[1::step]
            out[o + 2:o + width * 3:3] = row[0::step]
        else:
            for x in range(width):
                v = int.from_bytes(row[x * step:(x + 1) * step], order)
                out[o + 3 * x] = (v & red_mask) >> rs
                out[o + 3 * x + 1] = (v & green_mask) >> gs
                out[o + 3 * x + 2] = (v & blue_mask) >> bs
        o += width * 3
    return Capture(width, height, bytes(out))


def load(path):
    with open(path, "rb") as f:
        return parse(f.read())
