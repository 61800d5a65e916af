#!/usr/bin/env python3
"""Structural similarity of two binary PPM pictures, written straight from the paper.

Wang, Bovik, Sheikh, Simoncelli (2004): luma Y = 0.299 R + 0.587 G + 0.114 B, an 11 x 11
Gaussian window of sigma 1.5 (normalised), K1 = 0.01, K2 = 0.03, L = 255, and the mean of the
SSIM map over the positions where the window lies wholly inside the picture. Deliberately the
plain two-dimensional form in doubles, with no shared code, to check the program's own.
Usage: ssim_reference.py A.ppm B.ppm  (prints the SSIM)
"""
import math
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(path + ": not an 8-bit P6 file")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    luma = [[0.299 * pixels[3 * (y * width + x)] + 0.587 * pixels[3 * (y * width + x) + 1] +
             0.114 * pixels[3 * (y * width + x) + 2] for x in range(width)] for y in range(height)]
    return width, height, luma


def ssim(a, b, width, height):
    size, sigma = 11, 1.5
    g = [[math.exp(-((i - 5) ** 2 + (j - 5) ** 2) / (2 * sigma * sigma)) for j in range(size)]
         for i in range(size)]
    total = sum(sum(row) for row in g)
    g = [[v / total for v in row] for row in g]
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    acc = 0.0
    for top in range(height - size + 1):
        for left in range(width - size + 1):
            mx = my = sxx = syy = sxy = 0.0
            for i in range(size):
                ra, rb, rg = a[top + i], b[top + i], g[i]
                for j in range(size):
                    w, x, y = rg[j], ra[left + j], rb[left + j]
                    mx += w * x
                    my += w * y
            for i in range(size):
                ra, rb, rg = a[top + i], b[top + i], g[i]
                for j in range(size):
                    w, x, y = rg[j], ra[left + j] - mx, rb[left + j] - my
                    sxx += w * x * x
                    syy += w * y * y
                    sxy += w * x * y
            acc += ((2 * mx * my + c1) * (2 * sxy + c2)) / ((mx * mx + my * my + c1) *
                                                            (sxx + syy + c2))
    return acc / ((width - size + 1) * (height - size + 1))


def main():
    wa, ha, a = read_ppm(sys.argv[1])
    wb, hb, b = read_ppm(sys.argv[2])
    if (wa, ha) != (wb, hb):
        sys.exit("the pictures differ in size")
    print("%.9f" % ssim(a, b, wa, ha))


if __name__ == "__main__":
    main()
