#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The CMake package as a user meets it: installs quorvel-convert and find_package(Quorvel)'s
files into a prefix of their own, builds examples/cmake-embed against that prefix (a copy, so
its pictures can be edited), runs the program and compares the pixels it holds with the
pictures it was built from and with quorvel-convert --decode of the generated sources. Then
edits one picture and checks that the next build regenerates that picture's source alone.

check_cmake_embed.py CMAKE NINJA BUILD_DIR EXAMPLE_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def fail(message):
    sys.exit("check_cmake_embed: FAIL: " + message)


def run(*command, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        fail("%s exited with %d\n%s%s" % (" ".join(command), result.returncode, result.stdout, result.stderr))
    return result.stdout


def write_png(path, width, height, pixel):
    """An 8-bit RGB PNG, rows unfiltered."""
    raw = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def read_png_rgb(path):
    """(width, height, RGB bytes) of an 8-bit, non-interlaced RGB or RGBA PNG (alpha dropped)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is no PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        fail("%s: only 8-bit RGB or RGBA, not interlaced, is read here" % path)
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if channels == 4:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM as the example writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        fail(path + " is no 8-bit P6 PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    if len(pixels) != width * height * 3:
        fail("%s holds %d pixel bytes, not %d" % (path, len(pixels), width * height * 3))
    return width, height, pixels


def same_picture(what, got, want):
    if got[:2] != want[:2]:
        fail("%s: %d x %d, expected %d x %d" % (what, got[0], got[1], want[0], want[1]))
    if got[2] != want[2]:
        first = next(i for i in range(len(want[2])) if got[2][i] != want[2][i]) // 3
        fail("%s: pixel (%d, %d) differs" % (what, first % want[0], first // want[0]))


def main():
    cmake, ninja, build, example = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="quorvel-embed-")
    try:
        prefix, source, tree, out = (os.path.join(work, name) for name in ("prefix", "src", "build", "out"))
        run(cmake, "--install", build, "--prefix", prefix, "--component", "quorvel-convert")
        converter = os.path.join(prefix, "bin", "quorvel-convert")
        shutil.copytree(example, source)
        run(cmake, "-S", source, "-B", tree, "-G", "Ninja", "-DCMAKE_MAKE_PROGRAM=" + ninja,
            "-DCMAKE_PREFIX_PATH=" + prefix)
        run(cmake, "--build", tree)
        generated = os.path.join(tree, "embed_demo_images")

        def check_pixels(when):
            shutil.rmtree(out, ignore_errors=True)
            os.mkdir(out)
            run(os.path.join(tree, "embed_demo"), out)
            for name in ("arrow", "stripes"):
                held = read_ppm(os.path.join(out, name + ".ppm"))
                same_picture("%s, %s: the program against %s.png" % (when, name, name), held,
                             read_png_rgb(os.path.join(source, name + ".png")))
                decoded = os.path.join(work, name + "-decoded.png")
                run(converter, "--decode", os.path.join(generated, name + ".c"), "--png", decoded, "-q")
                same_picture("%s, %s: the program against --decode of %s.c" % (when, name, name), held,
                             read_png_rgb(decoded))

        check_pixels("first build")

        # A new stripes.png of another size: only its source is made again.
        write_png(os.path.join(source, "stripes.png"), 6, 4, lambda x, y: (255 - 40 * x, 60 * y, 17 * (x + y)))
        planned = [line for line in run(ninja, "-C", tree, "-n").splitlines() if "Quorvel:" in line]
        if len(planned) != 1 or "stripes.c" not in planned[0]:
            fail("after editing stripes.png the build plans to generate: %s" % planned)
        log = run(cmake, "--build", tree)
        generated_now = [line for line in log.splitlines() if "Quorvel:" in line]
        if len(generated_now) != 1 or "stripes.c" not in generated_now[0] or "arrow.c" in log:
            fail("after editing stripes.png the build did:\n" + log)
        check_pixels("after editing stripes.png")
        if "no work to do" not in run(ninja, "-C", tree, "-n"):
            fail("a build right after a build still has work to do")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("check_cmake_embed: the example built, held its pictures, and rebuilt one edited picture alone")


if __name__ == "__main__":
    main()
