#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/metafile/format/meta_reader.h"

namespace pelora {

// WMF record functions ([MS-WMF] 2.1.1.1 RecordType enumeration).
enum WmfRecord : uint32_t {
  META_EOF = 0x0000,
  META_REALIZEPALETTE = 0x0035,
  META_SETPALENTRIES = 0x0037,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETRELABS = 0x0105,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_SETTEXTCHAREXTRA = 0x0108,
  META_RESTOREDC = 0x0127,
  META_RESIZEPALETTE = 0x0139,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_SETLAYOUT = 0x0149,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_OFFSETCLIPRGN = 0x0220,
  META_FILLREGION = 0x0228,
  META_SETMAPPERFLAGS = 0x0231,
  META_SELECTPALETTE = 0x0234,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_SETTEXTJUSTIFICATION = 0x020A,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_SCALEWINDOWEXT = 0x0410,
  META_SCALEVIEWPORTEXT = 0x0412,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_FLOODFILL = 0x0419,
  META_FRAMEREGION = 0x0429,
  META_ANIMATEPALETTE = 0x0436,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_EXTFLOODFILL = 0x0548,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D,
  META_SAVEDC = 0x001E,
  META_PIE = 0x081A,
  META_STRETCHBLT = 0x0B23,
  META_ESCAPE = 0x0626,
  META_INVERTREGION = 0x012A,
  META_PAINTREGION = 0x012B,
  META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_ARC = 0x0817,
  META_CHORD = 0x0830,
  META_BITBLT = 0x0922,
  META_EXTTEXTOUT = 0x0A32,
  META_SETDIBTODEV = 0x0D33,
  META_DIBBITBLT = 0x0940,
  META_DIBSTRETCHBLT = 0x0B41,
  META_STRETCHDIB = 0x0F43,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPALETTE = 0x00F7,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_CREATEREGION = 0x06FF
};

// The Aldus placeable header in front of many WMF files.
struct TWmfPlaceable {
  int16_t left = 0, top = 0, right = 0, bottom = 0;  // logical units
  uint16_t inch = 0;                                 // logical units per inch
};

struct TWmfFile {
  bool placeable = false;
  TWmfPlaceable bounds;
  uint16_t objects = 0;              // size of the object table the header announces
  std::vector<TMetaRecord> records;  // after the header, up to META_EOF
  bool truncated = false;            // a record claimed more bytes than the file has
};

// True when the bytes start with a placeable header or a plausible WMF header.
bool LooksLikeWmf(std::span<const uint8_t> bytes);

// Frames the records of a WMF file held in `bytes` (which must outlive the result). A broken
// header raises EMetafileError; a record whose size does not fit ends the record list there.
TWmfFile ParseWmf(std::span<const uint8_t> bytes);

}  // namespace pelora
