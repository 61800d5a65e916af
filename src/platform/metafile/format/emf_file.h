#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/metafile/format/meta_reader.h"

namespace pelora {

// EMF record types ([MS-EMF] 2.1.1 RecordType enumeration).
enum EmfRecord : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER,
  EMR_POLYGON,
  EMR_POLYLINE,
  EMR_POLYBEZIERTO,
  EMR_POLYLINETO,
  EMR_POLYPOLYLINE,
  EMR_POLYPOLYGON,
  EMR_SETWINDOWEXTEX,
  EMR_SETWINDOWORGEX,
  EMR_SETVIEWPORTEXTEX,
  EMR_SETVIEWPORTORGEX,
  EMR_SETBRUSHORGEX,
  EMR_EOF,
  EMR_SETPIXELV,
  EMR_SETMAPPERFLAGS,
  EMR_SETMAPMODE,
  EMR_SETBKMODE,
  EMR_SETPOLYFILLMODE,
  EMR_SETROP2,
  EMR_SETSTRETCHBLTMODE,
  EMR_SETTEXTALIGN,
  EMR_SETCOLORADJUSTMENT,
  EMR_SETTEXTCOLOR,
  EMR_SETBKCOLOR,
  EMR_OFFSETCLIPRGN,
  EMR_MOVETOEX,
  EMR_SETMETARGN,
  EMR_EXCLUDECLIPRECT,
  EMR_INTERSECTCLIPRECT,
  EMR_SCALEVIEWPORTEXTEX,
  EMR_SCALEWINDOWEXTEX,
  EMR_SAVEDC,
  EMR_RESTOREDC,
  EMR_SETWORLDTRANSFORM,
  EMR_MODIFYWORLDTRANSFORM,
  EMR_SELECTOBJECT,
  EMR_CREATEPEN,
  EMR_CREATEBRUSHINDIRECT,
  EMR_DELETEOBJECT,
  EMR_ANGLEARC,
  EMR_ELLIPSE,
  EMR_RECTANGLE,
  EMR_ROUNDRECT,
  EMR_ARC,
  EMR_CHORD,
  EMR_PIE,
  EMR_SELECTPALETTE,
  EMR_CREATEPALETTE,
  EMR_SETPALETTEENTRIES,
  EMR_RESIZEPALETTE,
  EMR_REALIZEPALETTE,
  EMR_EXTFLOODFILL,
  EMR_LINETO,
  EMR_ARCTO,
  EMR_POLYDRAW,
  EMR_SETARCDIRECTION,
  EMR_SETMITERLIMIT,
  EMR_BEGINPATH,
  EMR_ENDPATH,
  EMR_CLOSEFIGURE,
  EMR_FILLPATH,
  EMR_STROKEANDFILLPATH,
  EMR_STROKEPATH,
  EMR_FLATTENPATH,
  EMR_WIDENPATH,
  EMR_SELECTCLIPPATH,
  EMR_ABORTPATH,
  EMR_GDICOMMENT = 70,
  EMR_FILLRGN,
  EMR_FRAMERGN,
  EMR_INVERTRGN,
  EMR_PAINTRGN,
  EMR_EXTSELECTCLIPRGN,
  EMR_BITBLT,
  EMR_STRETCHBLT,
  EMR_MASKBLT,
  EMR_PLGBLT,
  EMR_SETDIBITSTODEVICE,
  EMR_STRETCHDIBITS,
  EMR_EXTCREATEFONTINDIRECTW,
  EMR_EXTTEXTOUTA,
  EMR_EXTTEXTOUTW,
  EMR_POLYBEZIER16,
  EMR_POLYGON16,
  EMR_POLYLINE16,
  EMR_POLYBEZIERTO16,
  EMR_POLYLINETO16,
  EMR_POLYPOLYLINE16,
  EMR_POLYPOLYGON16,
  EMR_POLYDRAW16,
  EMR_CREATEMONOBRUSH,
  EMR_CREATEDIBPATTERNBRUSHPT,
  EMR_EXTCREATEPEN,
  EMR_POLYTEXTOUTA,
  EMR_POLYTEXTOUTW,
  EMR_SETICMMODE,
  EMR_CREATECOLORSPACE,
  EMR_SETCOLORSPACE,
  EMR_DELETECOLORSPACE,
  EMR_GLSRECORD,
  EMR_GLSBOUNDEDRECORD,
  EMR_PIXELFORMAT,
  EMR_DRAWESCAPE,
  EMR_EXTESCAPE,
  EMR_SMALLTEXTOUT = 108,
  EMR_FORCEUFIMAPPING,
  EMR_NAMEDESCAPE,
  EMR_COLORCORRECTPALETTE,
  EMR_SETICMPROFILEA,
  EMR_SETICMPROFILEW,
  EMR_ALPHABLEND,
  EMR_SETLAYOUT,
  EMR_TRANSPARENTBLT,
  EMR_GRADIENTFILL = 118,
  EMR_SETLINKEDUFIS,
  EMR_SETTEXTJUSTIFICATION,
  EMR_COLORMATCHTOTARGETW,
  EMR_CREATECOLORSPACEW
};

// True for every record type the EMF format defines.
bool IsEmfRecordType(uint32_t type);

struct TMetaRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int64_t Width() const { return int64_t{right} - left; }
  int64_t Height() const { return int64_t{bottom} - top; }
};

struct TMetaSize {
  int32_t cx = 0, cy = 0;
};

// The facts of an EMF header ([MS-EMF] 2.2.9 Header object).
struct TEmfHeader {
  TMetaRect bounds;  // device pixels of the reference device, inclusive
  TMetaRect frame;   // 0.01 mm, inclusive
  uint32_t handles = 0;
  uint32_t palette_entries = 0;
  TMetaSize device;       // reference device in pixels (always positive)
  TMetaSize millimeters;  // reference device in millimetres (always positive)
};

struct TEmfFile {
  TEmfHeader header;
  std::vector<TMetaRecord> records;  // the header record first, up to the EOF record
  std::vector<uint32_t> palette;     // 0x00BBGGRR entries of the EOF record
  bool truncated = false;            // a record claimed more bytes than the file has
};

// True when the bytes start like an EMF header record.
bool LooksLikeEmf(std::span<const uint8_t> bytes);

// Frames the records of an EMF file held in `bytes` (which must outlive the result). A broken
// header raises EMetafileError; a record whose size does not fit ends the record list there.
TEmfFile ParseEmf(std::span<const uint8_t> bytes);

}  // namespace pelora
