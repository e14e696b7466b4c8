// The Windows Metafile form of a recorded chart drawing.
#ifndef TUBALIS_CHARTS_WMF_WRITER_H_
#define TUBALIS_CHARTS_WMF_WRITER_H_

#include <string>

namespace tubalis {

class Metafile;

// Writes `metafile` to `path` as a placeable Windows Metafile: the 22-byte
// placeable header (key 0x9AC6CDD7, bounding box 0, 0, 940, 550 at 96 units
// per inch, XOR checksum), the metafile header, the records of the drawing
// in 16-bit form and the end record. Pens, brushes and fonts become GDI
// objects when a drawing operation first needs them; an object that is
// replaced is deleted, so the object table stays at a few entries.
// Throws IoError "Cannot create file <path>" when the file cannot be
// created, IoError when it cannot be written (the partial file is removed),
// Error naming the record when one cannot be built.
void WriteWmfFile(const Metafile& metafile, const std::string& path);

}  // namespace tubalis

#endif  // TUBALIS_CHARTS_WMF_WRITER_H_
