#!/bin/sh
# Writes the seed corpus of sheet_fuzzer into fuzz/seeds/: small images of every format stb
# reads, with odd sizes, palettes, 16 bits, interlace and grey + alpha, each behind the
# 6-byte prefix the fuzzer expects (direction string, frame height). Needs ImageMagick.
set -eu
cd "$(dirname "$0")"
out=seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

# A small picture with colour, transparency and a gradient, so every decoder path has work.
base="$work/base.png"
convert -size 7x13 gradient:red-blue \( -size 7x13 gradient:'rgba(0,255,0,0)'-white \) \
  -compose over -composite -alpha set -channel A -fx 'i%3==0?0.5:1' +channel "$base"

make() {  # make NAME PREFIX FORMAT CONVERT-OPTIONS...: the image, converted, behind the prefix
  name=$1 prefix=$2 format=$3
  shift 3
  convert "$base" "$@" "$format:$work/$name"
  { printf "$prefix"; cat "$work/$name"; } >"$out/$name"
}

make rgba8.png         'SWNE\001\000' PNG32
make rgb16.png         'NWSE\002\000' PNG48 -alpha off -depth 16
make rgba16.png        'ENWS\001\000' PNG64 -depth 16
make palette.png       'NESW\001\000' PNG8  -colors 5
make grey.png          'WNES\003\000' PNG   -colorspace gray -alpha off -depth 8
make greyalpha.png     'NNSS\001\000' PNG   -colorspace gray -define png:color-type=4
make grey2bit.png      'SWNE\001\000' PNG   -colorspace gray -alpha off -depth 2
make interlaced.png    'SWNE\002\000' PNG32 -interlace PNG
make interlaced16.png  'NESW\001\000' PNG64 -interlace PNG -depth 16
make rgb24.bmp         'SWNE\001\000' BMP3  -alpha off -depth 8
make rgba32.bmp        'SWNE\001\000' BMP
make palette8.bmp      'ENWS\001\000' BMP3  -colors 16 -type Palette
make rle8.bmp          'NESW\002\000' BMP3  -colors 16 -type Palette -compress RLE
make mono.bmp          'NESW\001\000' BMP3  -monochrome
make rgba.tga          'SWNE\001\000' TGA -depth 8
make rle.tga           'NWSE\001\000' TGA   -compress RLE
make palette.tga       'NESW\003\000' TGA   -colors 8 -type Palette
make grey.tga          'WNES\001\000' TGA   -colorspace gray -alpha off
make anim.gif          'SWNE\001\000' GIF   -colors 7
make interlaced.gif    'SWNE\002\000' GIF   -colors 7 -interlace GIF
make rgb.psd           'SWNE\001\000' PSD   -alpha off -depth 8
make rgba16.psd        'NESW\001\000' PSD   -depth 16
make grey.pgm          'SWNE\001\000' PGM   -colorspace gray -depth 8
make rgb.ppm           'ENWS\001\000' PPM -depth 8
make rgb16.ppm         'NESW\002\000' PPM   -depth 16
make base.jpg          'SWNE\001\000' JPG   -quality 70
make progressive.jpg   'NWSE\001\000' JPG   -interlace JPEG
make grey.jpg          'SWNE\001\000' JPG   -colorspace gray
make subsampled.jpg    'NESW\003\000' JPG   -sampling-factor 2x2
make radiance.hdr      'SWNE\001\000' HDR
# A right-to-left TGA (byte 17, bit 4), 2 x 1 pixels, 24 bits, written by hand.
printf 'SWNE\001\000\000\000\002\000\000\000\000\000\000\000\000\000\002\000\001\000\030\020\001\002\003\004\005\006' \
  >"$out/right-to-left.tga"
# The colour chunks the compact writer carries over, an RGB ICC profile among them, with
# their CRCs right, put into a copy of rgba8.png after its header.
python3 - "$out/rgba8.png" "$out/colour-chunks.png" <<'END'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
profile = bytearray(400)
profile[0:4] = struct.pack(">I", 400)
profile[12:24] = b"mntrRGB XYZ "
profile[36:40] = b"acsp"
profile[128:144] = struct.pack(">I", 1) + b"wtpt" + struct.pack(">II", 144, 256)
profile[144:] = bytes((i * i * 31 >> 3) & 255 for i in range(144, 400))
seed = open(sys.argv[1], "rb").read()
extra = (chunk(b"iCCP", b"seed\0\0" + zlib.compress(bytes(profile))) + chunk(b"sRGB", b"\0") +
         chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)))
open(sys.argv[2], "wb").write(seed[:6 + 33] + extra + seed[6 + 33:])
END
# An IDAT whose length field claims 1,929,380,114 bytes, far past the end of the file, in a
# copy of rgba8.png: once made the decoder allocate that much before refusing the file.
python3 - "$out/rgba8.png" "$out/png-idat-past-end.png" <<'END'
import struct, sys
seed = open(sys.argv[1], "rb").read()
prefix, png = seed[:6], seed[6:]
at = 8
while png[at + 4:at + 8] != b"IDAT":
    at += 12 + struct.unpack(">I", png[at:at + 4])[0]
open(sys.argv[2], "wb").write(prefix + png[:at] + struct.pack(">I", 1929380114) + png[at + 4:])
END
# A 16 x 64 RGBA PNG whose IDAT inflates to 64 MiB of zeros in 64 KiB: once made the
# decoder double its buffer for as long as the data went on.
python3 - "$out/png-inflate-bomb.png" <<'END'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
deflate = zlib.compressobj(9)
idat = b"".join(deflate.compress(bytes(1 << 20)) for _ in range(64)) + deflate.flush()
header = struct.pack(">IIBBBBB", 16, 64, 8, 6, 0, 0, 0)
open(sys.argv[1], "wb").write(b"NWSE\001\000" + b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                              chunk(b"IDAT", idat) + chunk(b"IEND", b""))
END
# Grey and palette sheets past the size at which the compact writer tries every format, so
# that its indexed encode packs indices rather than widening them: a 4-bit palette with
# partly transparent entries and an 8-bit grey with a colour key, 72 x 64, frames of 16.
python3 - "$out" <<'END'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def png(name, depth, colour, extra, row):
    header = struct.pack(">IIBBBBB", 72, 64, depth, colour, 0, 0, 0)
    rows = b"".join(bytes([y % 5]) + row(y) for y in range(64))
    open(sys.argv[1] + "/" + name, "wb").write(b"SWNE\020\000" + b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                                               extra + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
palette = chunk(b"PLTE", bytes((i * 53 + k * 91) & 255 for i in range(12) for k in range(3)))
png("palette-large.png", 4, 3, palette + chunk(b"tRNS", bytes([0, 128, 255, 0])),
    lambda y: bytes(((x + y) % 12) << 4 | (x * y) % 12 for x in range(36)))
png("grey-large.png", 8, 0, chunk(b"tRNS", struct.pack(">H", 0)),
    lambda y: bytes((x * 7 + y * 3) % 256 if (x + y) % 9 else 0 for x in range(72)))
END
ls "$out" | wc -l
du -sb "$out"
