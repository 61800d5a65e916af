#pragma once

#include "platform/metafile/format/emf_file.h"
#include "platform/metafile/format/wmf_file.h"
#include "platform/metafile/meta_canvas.h"

namespace pelora {

// Plays every record of an EMF onto the canvas; records that cannot be read are skipped.
void PlayEmf(const TEmfFile& file, TMetaCanvas& canvas);

// Plays every record of a WMF onto the canvas through the same engine.
void PlayWmf(const TWmfFile& file, TMetaCanvas& canvas);

// Shared by both players: reads a GDI text string in the font's character set.
QString DecodeAnsiText(std::span<const uint8_t> bytes, int charset, const std::u16string& face);
// A string in a double-byte character set has one advance per byte; this gives one per
// character of the decoded text (the advances of a lead byte and its trail byte summed).
std::vector<double> AdvancesPerCharacter(std::span<const uint8_t> bytes, int charset,
                                         std::span<const double> byte_advances);
// Symbol-font characters (0x20..0xFF, or 0xF020..0xF0FF) become their Unicode look-alikes.
QString MapSymbolText(const QString& text, const std::u16string& face);

}  // namespace pelora
