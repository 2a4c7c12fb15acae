/*
 * Serves the slices of a CT volume as working images, read one by one from a bitmap or TIFF series
 * or from an open volume file. A load resets the object, reads the source geometry, tries slice 0,
 * copies the source sizes into the working sizes and then derives threshold and extent from them.
 * Image requests run from GetImage through a cache to BuildWorkingImage, which reads the source
 * slices the working mode calls for and subsamples, resamples or interpolates them. Cached images
 * carry the working size they were built with, so both caches are emptied when that geometry
 * changes. The extent is a separate step and keeps its old values until UpdateExtent runs.
 */
#include "ct/stack/CObjCTImageStack.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "ct/images/CORVACTImage.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

// The special members of both records are defined here because the header only forward-declares
// CORVACTImage, and a unique_ptr needs the complete type to create or destroy its image.
CTWorkingImageRecord::CTWorkingImageRecord() : image(std::make_unique<CORVACTImage>()) {}
CTWorkingImageRecord::~CTWorkingImageRecord() = default;
CTWorkingImageRecord::CTWorkingImageRecord(CTWorkingImageRecord&&) noexcept = default;
CTWorkingImageRecord& CTWorkingImageRecord::operator=(CTWorkingImageRecord&&) noexcept = default;
CTProcessedImageRecord::CTProcessedImageRecord() : image(std::make_unique<CORVACTImage>()) {}
CTProcessedImageRecord::~CTProcessedImageRecord() = default;
CTProcessedImageRecord::CTProcessedImageRecord(CTProcessedImageRecord&&) noexcept = default;
CTProcessedImageRecord& CTProcessedImageRecord::operator=(CTProcessedImageRecord&&) noexcept = default;

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Slices of 2^31 bytes or more are refused: the image and volume readers
// address a slice with 32-bit counts.
constexpr int64_t MaxSliceBytes = int64_t(1) << 31;

// Puts the value together low byte first, so the result does not depend on the byte order of the
// machine. The bytes 0x00 0x80 give 0x8000, which reads as -32768.
bool ReadInt16(std::FILE* file, int16_t& value)
{
    uint8_t b[2];
    if (!ReadExactly(file, b, 2))
        return false;
    value = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    return true;
}

bool ReadFloat32(std::FILE* file, float& value)
{
    uint8_t b[4];
    if (!ReadExactly(file, b, 4))
        return false;
    const uint32_t bits = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    // Copying the bits avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&value, &bits, 4);
    return true;
}

}   // namespace

CObjCTImageStack::CObjCTImageStack()
{
    m_nKind = kindCTImageStack;
    m_nDisplayMode = dispShaded;
}

CObjCTImageStack::~CObjCTImageStack()
{
    CloseSource();
    ClearCaches();
}

void CObjCTImageStack::ComputeCenter()
{
    // UpdateExtent lays the box symmetrically around the origin, so the centre is constant and
    // needs no source.
    m_fCenter[0] = m_fCenter[1] = m_fCenter[2] = 0.0f;
    m_bCenterValid = 1;
}

void CObjCTImageStack::Transform(const CORVAQTrafo&) {}

bool CObjCTImageStack::Load(CORVAFile&) { return true; }

bool CObjCTImageStack::Save(CORVAFile&) { return true; }

void CObjCTImageStack::ComputeBoundingBox() { UpdateExtent(); }

// Without a document the flag reads 0.
int CObjCTImageStack::UnprocessedFlag() const { return m_pDoc ? m_pDoc->m_bCTStackFlag : 0; }

// ---- sources ---------------------------------------------------------------------

void CObjCTImageStack::CloseSource()
{
    // The flag is set right after a file has been opened, so this also closes a file whose header
    // or size was refused later in the load.
    if (m_bFileOpen)
        m_VolumeFile.reset();
    m_bFileOpen = 0;
}

void CObjCTImageStack::ClearCaches()
{
    m_OrgCache.clear();
    m_WorkCache.clear();
}

void CObjCTImageStack::ResetSource()
{
    CloseSource();
    m_FileNames.clear();
    // A negative threshold means unknown; the load functions test for it and then compute one.
    m_fThreshold = -1.0f;
    m_nCurrentImage = 0;
    m_nWorkingMode = ModeSource;
    ClearCaches();
}

int CObjCTImageStack::LoadImageSeries(const std::vector<std::string>& names, float pixelSize, float sliceDistance,
                                      const std::string& extension)
{
    ResetSource();
    const std::string ext = Lower(extension);
    if (ext == "bmp")
        m_nSourceType = SourceBitmaps;
    else if (ext == "tif")
        m_nSourceType = SourceTiffs;
    else {
        // The name list is still empty here, so later slice reads fail on the index check.
        m_nSourceType = SourceUnusable;
        return -1;
    }
    m_FileNames.insert(m_FileNames.end(), names.begin(), names.end());
    m_nCurrentImage = 0;
    if (m_FileNames.empty())
        return -1;
    // Slice 0 sets the size of the whole series. The other files are not opened for a size check
    // here; BuildWorkingImage compares their size when it reads them in source or reduced mode.
    CORVACTImage first;
    if (ReadSourceSlice(first, 0) != 0)
        return -1;
    // Series images are 8-bit; a volume loaded before must not leave its depth.
    m_nBitsPerValue = 8;
    first.GetSize(m_nSourceRows, m_nSourceColumns);
    m_nSourceSlices = static_cast<int>(m_FileNames.size());
    m_fSourcePixelSize = pixelSize;
    m_fSourceSliceDist = sliceDistance;
    m_nWorkColumns = m_nSourceColumns;
    m_nWorkRows = m_nSourceRows;
    m_nWorkSlices = m_nSourceSlices;
    m_fWorkPixelSizeX = m_fWorkPixelSizeY = pixelSize;
    m_fWorkSliceDist = sliceDistance;
    m_nWorkingMode = ModeSource;
    // ComputeGlobalThreshold looks at working images, so the working sizes and the mode must be
    // set before this point.
    if (m_fThreshold < 0.0f)
        m_fThreshold = ComputeGlobalThreshold();
    UpdateExtent();
    return 0;
}

int CObjCTImageStack::LoadVolumeFile(const std::string& path)
{
    ResetSource();
    std::string ext = std::filesystem::path(path).extension().string();
    // extension() returns the dot as well, as in ".rek", so it is cut off before the comparison.
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    ext = Lower(ext);
    int result;
    if (ext == "rek") {
        m_nSourceType = SourceRek;
        result = OpenRekFile(path);
    } else {
        m_nSourceType = SourceRaw;
        result = OpenRawFile(path);
    }
    m_nCurrentImage = 0;
    if (result != 0)
        return -1;
    // Only a trial read: the sizes come from the opened file's geometry, and the image is thrown
    // away.
    CORVACTImage first;
    if (ReadSourceSlice(first, 0) != 0)
        return -1;
    m_nWorkColumns = m_nSourceColumns;
    m_nWorkRows = m_nSourceRows;
    m_nWorkSlices = m_nSourceSlices;
    m_fWorkPixelSizeX = m_fWorkPixelSizeY = m_fSourcePixelSize;
    m_fWorkSliceDist = m_fSourceSliceDist;
    m_nWorkingMode = ModeSource;
    if (m_fThreshold < 0.0f) {
        m_fThreshold = ComputeGlobalThreshold();
        if (m_pMonitor)
            m_pMonitor->LogFormat("Global Threshold: %4.2f%%\n", m_fThreshold * 100.0);
    }
    UpdateExtent();
    m_strFilePath = path;
    return 0;
}

int CObjCTImageStack::OpenRekFile(const std::string& path)
{
    m_VolumeFile = OpenCTFile(path, CTFileMode::read);
    if (!m_VolumeFile)
        return -1;
    // Must directly follow the successful open, because CloseSource releases the file only while
    // this flag is set and the checks below can still fail.
    m_bFileOpen = 1;
    std::FILE* file = m_VolumeFile.get();
    CORVAMonitor* monitor = m_pMonitor;
    auto log = [monitor](const char* format, auto value) {
        if (monitor)
            monitor->LogFormat(format, value);
    };
    log("File=%s\n", path.c_str());
    // The header words are taken as signed: a size of 32768 or more is negative
    // and fails below.
    int16_t width, height, bits, slices;
    if (!ReadInt16(file, width))
        return -1;
    m_nSourceColumns = width;
    log("Width=%d\n", int(width));
    if (!ReadInt16(file, height))
        return -1;
    m_nSourceRows = height;
    log("Height=%d\n", int(height));
    if (!ReadInt16(file, bits))
        return -1;
    m_nBitsPerValue = bits;
    log("BitsPerValue=%d\n", int(bits));
    if (!ReadInt16(file, slices))
        return -1;
    m_nSourceSlices = slices;
    log("NumSlices=%d\n", int(slices));
    uint8_t skipped[4];
    float pixelUm, sliceUm;
    // After the seek to 580 and the four skipped bytes, the two floats are read from offsets 584
    // and 588. They are in micrometres, hence the factor 0.001 to millimetres below.
    if (!SeekCTFile(file, 580) || !ReadExactly(file, skipped, 4) || !ReadFloat32(file, pixelUm) ||
        !ReadFloat32(file, sliceUm))
        return -1;
    m_fSourcePixelSize = pixelUm * 0.001f;
    m_fSourceSliceDist = sliceUm * 0.001f;
    log("OrgPixelSize=%.7lf\n", double(m_fSourcePixelSize));
    log("OrgSliceDist=%.7lf\n", double(m_fSourceSliceDist));
    if (width <= 0 || height <= 0 || slices <= 0 || (bits / 8 != 1 && bits / 8 != 2))
        return -1;
    // Starting the product in 64 bits keeps it from overflowing: 32767 x 32767 x 16 is about
    // 1.7e10, far beyond 32 bits.
    const int64_t sliceBytes = (int64_t(bits) * width * height) / 8;
    if (sliceBytes >= MaxSliceBytes)
        return -1;
    // The voxels follow a 2048-byte header, the same offset ReadSourceSlice uses. For 1000 x 1000
    // pixels of 16 bits and 500 slices the file must have 2000000 x 500 + 2048 = 1000002048 bytes;
    // a longer file is refused like a shorter one.
    const int64_t expected = sliceBytes * slices + 2048;
    if (CTFileSize(file) != expected)
        return -1;
    return 0;
}

int CObjCTImageStack::OpenRawFile(const std::string& path)
{
    m_nSourceColumns = RawColumns;
    m_nSourceRows = RawRows;
    m_nBitsPerValue = RawBits;
    m_nSourceSlices = RawSlices;
    m_fSourcePixelSize = RawPixelSize;
    m_fSourceSliceDist = RawPixelSize;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Width=%d\n", m_nSourceColumns);
        m_pMonitor->LogFormat("Height=%d\n", m_nSourceRows);
        m_pMonitor->LogFormat("BitsPerValue=%d\n", int(m_nBitsPerValue));
        m_pMonitor->LogFormat("NumSlices=%d\n", m_nSourceSlices);
        m_pMonitor->LogFormat("OrgPixelSize=%.7lf\n", double(m_fSourcePixelSize));
        m_pMonitor->LogFormat("OrgSliceDist=%.7lf\n", double(m_fSourceSliceDist));
    }
    m_VolumeFile = OpenCTFile(path, CTFileMode::read);
    if (!m_VolumeFile)
        return -1;
    m_bFileOpen = 1;
    if (m_pMonitor)
        m_pMonitor->LogFormat("File=%s\n", path.c_str());
    // With no header to read, the exact length is the only test that the file fits the fixed
    // geometry: 431 slices x 2 bytes x 1008 x 1008 = 875847168 bytes.
    const int64_t expected = int64_t(m_nSourceSlices) *
                             (int64_t(m_nBitsPerValue / 8) * m_nSourceRows * m_nSourceColumns);
    if (CTFileSize(m_VolumeFile.get()) != expected)
        return -1;
    return 0;
}

int CObjCTImageStack::ReadSourceSlice(CORVACTImage& image, int index)
{
    // Volume files are addressed by slice number in the open file, while a series opens the file
    // with that number in the name list. Both ways check the index first, so a bad one gives -1
    // without touching the image.
    if (m_nSourceType == SourceRek || m_nSourceType == SourceRaw) {
        if (!m_bFileOpen || !m_VolumeFile || index < 0 || index >= m_nSourceSlices)
            return -1;
        const int64_t offset = m_nSourceType == SourceRek ? 2048 : 0;
        return image.ReadSlice(m_VolumeFile.get(), m_nSourceRows, m_nSourceColumns, m_nBitsPerValue / 8, index, offset);
    }
    if (index < 0 || index >= static_cast<int>(m_FileNames.size()))
        return -1;
    return image.LoadFromFile(m_FileNames[static_cast<size_t>(index)], m_nSourceType);
}

// ---- working geometry ----------------------------------------------------------------

void CObjCTImageStack::ComputeReduction(int f, int g)
{
    // One zero factor is enough to replace both. The byte count is taken from the current working
    // sizes, in double because the product of voxels and bits exceeds 32 bits even for the raw
    // geometry.
    if (f == 0 || g == 0) {
        const double budget = m_pApp ? double(m_pApp->m_fCTMemoryBudget) : 3.0e9;
        const double bytes = double(m_nWorkRows) * double(m_nWorkColumns) * double(m_nWorkSlices) *
                             double(m_nBitsPerValue) * 0.125;
        // Rounds the quotient up for whole byte counts. With a budget of 3.0e9, exactly 3.0e9
        // bytes give 1, one byte more gives 2, and 7.0e9 bytes give 3.
        f = g = static_cast<int>(std::trunc((bytes - 1.0) / budget + 1.0));
    }
    m_nReductionXY = f;
    m_nReductionZ = g;
}

void CObjCTImageStack::SetReduction(int f, int g)
{
    ComputeReduction(f, g);
    f = m_nReductionXY;
    g = m_nReductionZ;
    if (f != 1) {
        // Rounding up keeps the incomplete last group: 1000 columns at f = 3 give 334, whose last
        // sample is source column 3 x 333 = 999.
        m_nWorkColumns = (m_nSourceColumns + f - 1) / f;
        m_nWorkRows = (m_nSourceRows + f - 1) / f;
    }
    if (g != 1)
        m_nWorkSlices = (m_nSourceSlices + g - 1) / g;
    m_fWorkPixelSizeX = m_fWorkPixelSizeY = static_cast<float>(f) * m_fSourcePixelSize;
    // A single slice has no neighbour to be spaced from, so it keeps the source distance.
    m_fWorkSliceDist = m_nWorkSlices > 1 ? static_cast<float>(g) * m_fSourceSliceDist : m_fSourceSliceDist;
    m_nWorkingMode = (f == 1 && g == 1) ? ModeSource : ModeReduced;
    m_nCurrentImage = 0;
    ClearCaches();
}

int CObjCTImageStack::SetWorkingSize(int columns, int rows, int slices)
{
    // Fewer than two columns or rows leave no pixel distance to stretch over.
    if (columns < 2 || rows < 2 || slices < 1)
        return -1;
    m_nWorkColumns = columns;
    m_nWorkRows = rows;
    m_nWorkSlices = slices;
    // Counts intervals between pixel centres, so that the first and last centres keep their
    // distance: 1001 columns of 0.1 mm resampled to 501 give 1000 / 500 x 0.1 = 0.2 mm. This is
    // why fewer than two columns or rows are refused above.
    m_fWorkPixelSizeX = static_cast<float>(m_nSourceColumns - 1) / static_cast<float>(columns - 1) * m_fSourcePixelSize;
    m_fWorkPixelSizeY = static_cast<float>(m_nSourceRows - 1) / static_cast<float>(rows - 1) * m_fSourcePixelSize;
    m_fWorkSliceDist = slices > 1 ? static_cast<float>(m_nSourceSlices - 1) / static_cast<float>(slices - 1) *
                                        m_fSourceSliceDist
                                  : m_fSourceSliceDist;
    // The two mode values add up: 1 for a changed image size, 2 for a changed slice count, 3 for
    // both, and 0, the source mode, when nothing differs.
    m_nWorkingMode = ((columns != m_nSourceColumns || rows != m_nSourceRows) ? ModeResampledXY : 0) +
                     (slices != m_nSourceSlices ? ModeResampledZ : 0);
    m_nCurrentImage = 0;
    ClearCaches();
    return 0;
}

void CObjCTImageStack::GetWorkingSize(int& columns, int& rows, int& slices) const
{
    columns = m_nWorkColumns;
    rows = m_nWorkRows;
    slices = m_nWorkSlices;
}

int CObjCTImageStack::HasWorkingSize(const CORVACTImage& image) const
{
    // 0 means that the size matches, so the result must not be used as a truth value.
    return image.m_nRows == m_nWorkRows && image.m_nColumns == m_nWorkColumns ? 0 : -1;
}

double CObjCTImageStack::GetVolumeBytes() const
{
    return double(m_nWorkRows) * double(m_nWorkColumns) * double(m_nWorkSlices) * double(m_nBitsPerValue) * 0.125;
}

void CObjCTImageStack::SaveWorkingState()
{
    m_SavedState.columns = m_nWorkColumns;
    m_SavedState.rows = m_nWorkRows;
    m_SavedState.slices = m_nWorkSlices;
    m_SavedState.pixelSizeX = m_fWorkPixelSizeX;
    m_SavedState.pixelSizeY = m_fWorkPixelSizeY;
    m_SavedState.sliceDist = m_fWorkSliceDist;
    m_SavedState.mode = m_nWorkingMode;
    // Goes through GetThreshold, so an unknown threshold is computed now and RestoreWorkingState
    // later puts back a known value instead of -1.
    m_SavedState.threshold = GetThreshold();
}

void CObjCTImageStack::RestoreWorkingState()
{
    m_nWorkColumns = m_SavedState.columns;
    m_nWorkRows = m_SavedState.rows;
    m_nWorkSlices = m_SavedState.slices;
    m_fWorkPixelSizeX = m_SavedState.pixelSizeX;
    m_fWorkPixelSizeY = m_SavedState.pixelSizeY;
    m_fWorkSliceDist = m_SavedState.sliceDist;
    m_nWorkingMode = m_SavedState.mode;
    m_fThreshold = m_SavedState.threshold;
    // The cached images were built for the geometry that has just been replaced.
    ClearCaches();
}

void CObjCTImageStack::GetSliceGeometry(float& threshold, float& x, float& y, float& px, float& py, float& z)
{
    threshold = GetThreshold();
    // m_fX0 and m_fY0 are the outer edge of the first pixel; half a working pixel leads to its
    // centre.
    x = m_fX0 + m_fWorkPixelSizeX / 2.0f;
    y = m_fY0 + m_fWorkPixelSizeY / 2.0f;
    px = m_fWorkPixelSizeX;
    py = m_fWorkPixelSizeY;
    z = SliceZ(m_nCurrentImage);
}

void CObjCTImageStack::GetVolumeGeometry(int f, int g, float& x, float& y, float& z0, float& px, float& py, float& dz)
{
    // In these two modes the call is more than a query: SetReduction also empties the caches and
    // goes back to image 0. Resampled modes ignore f and g.
    if (m_nWorkingMode == ModeReduced || m_nWorkingMode == ModeSource)
        SetReduction(f, g);
    // The first sample of a reduced image is a single source pixel and not the mean of a group, so
    // its centre lies half a source pixel from the edge. With f = 4 and 0.1 mm pixels that is 0.05
    // mm, not 0.2 mm.
    x = m_fX0 + m_fSourcePixelSize / 2.0f;
    y = m_fY0 + m_fSourcePixelSize / 2.0f;
    z0 = m_fZ0;
    px = m_fWorkPixelSizeX;
    py = m_fWorkPixelSizeY;
    dz = m_fWorkSliceDist;
}

int CObjCTImageStack::DisplaySize(int n)
{
    // Doubles the step until the subsampled size fits the limit, then scales the texture size back
    // to working pixels. 1008 pixels give 1024; 3000 pixels need step 2, become 1500, take a
    // texture of 2048 and give 4096.
    int step = 1;
    while ((n + step - 1) / step > CORVACTImage::maxFileImageSize)
        step *= 2;
    int textureRows = 0, textureColumns = 0;
    CORVACTImage::GetTextureSize(1, (n + step - 1) / step, textureRows, textureColumns);
    return textureColumns * step;
}

void CObjCTImageStack::UpdateExtent()
{
    const float tc = static_cast<float>(DisplaySize(m_nWorkColumns));
    const float tr = static_cast<float>(DisplaySize(m_nWorkRows));
    m_fX0 = -tc * m_fWorkPixelSizeX / 2.0f;
    m_fX1 = tc * m_fWorkPixelSizeX / 2.0f;
    m_fY0 = -tr * m_fWorkPixelSizeY / 2.0f;
    m_fY1 = tr * m_fWorkPixelSizeY / 2.0f;
    // In z the box ends on the first and last slice planes, without half a slice beyond them, so
    // one slice gives a box of no height. SliceZ counts from this value.
    m_fZ0 = -static_cast<float>(m_nWorkSlices - 1) * m_fWorkSliceDist / 2.0f;
    m_fZ1 = static_cast<float>(m_nWorkSlices - 1) * m_fWorkSliceDist / 2.0f;
    SetBoundingBox(m_fX0, m_fX1, m_fY0, m_fY1, m_fZ0, m_fZ1);
}

// ---- images --------------------------------------------------------------------------

int CObjCTImageStack::BuildWorkingImage(CORVACTImage& image, int slice)
{
    // Starting from a black image of the working size means that the early returns below leave a
    // valid image. Resample and Interpolate also rely on this size.
    image.Create(m_nWorkRows, m_nWorkColumns, 0.0f);
    // A negative number asks for the blank image and counts as success, unlike a number past the
    // end.
    if (slice < 0)
        return 0;
    if (slice >= m_nWorkSlices)
        return -1;
    // Blanks the image again because in source mode it already holds the slice of the wrong size.
    auto inconsistent = [&image, this]() {
        orvena::platform::Ui().Message("Inconsistent imagesize!");
        image.Create(m_nWorkRows, m_nWorkColumns, 0.0f);
        return -1;
    };
    CORVACTImage source;
    switch (m_nWorkingMode) {
    case ModeReduced: {
        const int f = m_nReductionXY;
        // Thanks to the rounding up in SetReduction the last index stays inside the source: 431
        // slices at g = 4 give 108 working slices, and number 107 reads source slice 428.
        if (ReadSourceSlice(source, slice * m_nReductionZ) != 0)
            return -1;
        // A series image smaller than the first would be read past its end.
        if (source.m_nColumns < f * (m_nWorkColumns - 1) + 1 || source.m_nRows < f * (m_nWorkRows - 1) + 1)
            return inconsistent();
        image.Subsample(source, f);
        return 0;
    }
    case ModeSource:
        // This mode reads straight into the result without a second image, so a failed read has to
        // be blanked here.
        if (ReadSourceSlice(image, slice) != 0) {
            image.Create(m_nWorkRows, m_nWorkColumns, 0.0f);
            return -1;
        }
        if (image.m_nRows != m_nWorkRows || image.m_nColumns != m_nWorkColumns)
            return inconsistent();
        return 0;
    case ModeResampledXY:
        if (ReadSourceSlice(source, slice) != 0)
            return -1;
        image.Resample(source);
        return 0;
    default: {
        // The end slices map exactly onto the source ends. Taking them apart also keeps the
        // division below from a zero divisor with one working slice, and the last slice from
        // asking for a neighbour past the end.
        if (slice == 0 || slice == m_nWorkSlices - 1) {
            if (ReadSourceSlice(source, slice == 0 ? 0 : m_nSourceSlices - 1) != 0)
                return -1;
            image.Resample(source);
            return 0;
        }
        // Fractional position in the source: with 11 source and 5 working slices, slice 1 lies at
        // 10 x 1/4 = 2.5, so source slices 2 and 3 are mixed with the fraction 0.5.
        const float x = static_cast<float>(m_nSourceSlices - 1) *
                        (static_cast<float>(slice) / static_cast<float>(m_nWorkSlices - 1));
        const int d = static_cast<int>(x);
        CORVACTImage upper;
        if (ReadSourceSlice(source, d) != 0 || ReadSourceSlice(upper, d + 1) != 0)
            return -1;
        if (upper.m_nRows != source.m_nRows || upper.m_nColumns != source.m_nColumns)
            return inconsistent();
        image.Interpolate(source, upper, x - static_cast<float>(d));
        return 0;
    }
    }
}

CORVACTImage* CObjCTImageStack::GetOrgImage(int slice)
{
    // A hit does not move the record, so the order stays that of creation and an image in frequent
    // use is dropped in its turn.
    for (CTWorkingImageRecord& record : m_OrgCache)
        if (record.slice == slice)
            return record.image.get();
    // Room is made before the new record is added, so the cache does not exceed its size. With a
    // size of 1 each miss drops the image handed out before.
    if (!m_bHoldCaches)
        while (!m_OrgCache.empty() && static_cast<int>(m_OrgCache.size()) >= m_nCacheSize)
            m_OrgCache.pop_front();
    m_OrgCache.emplace_back();
    CTWorkingImageRecord& record = m_OrgCache.back();
    record.slice = slice;
    // The result is not passed on: a slice that cannot be built stays in the cache as a black
    // image and is handed out again until its record is dropped.
    BuildWorkingImage(*record.image, slice);
    return record.image.get();
}

CORVACTImage* CObjCTImageStack::GetImage(int slice, int unprocessed)
{
    if (m_nSubvoxelNeighbourhood > 0 && unprocessed != 1)
        return GetProcessedImage(slice);
    return GetOrgImage(slice);
}

int CObjCTImageStack::CopyImage(CORVACTImage& destination, int slice, int unprocessed)
{
    CORVACTImage* image = GetImage(slice, unprocessed);
    if (!image)
        return -1;
    // The destination must have the source's size before the values are copied. The caller then
    // owns an image that outlives the cache record.
    destination.CreateLike(*image);
    destination.CopyValues(*image);
    return 0;
}

CORVACTImage* CObjCTImageStack::GetCurrentImage(int unprocessed)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    CORVACTImage* image = GetImage(m_nCurrentImage, unprocessed);
    // The caches are listed only when the index has changed, and after GetImage, so the list
    // already contains the new image.
    if (m_nCurrentImage != m_nLastLoggedImage) {
        LogCaches();
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "Get image");
        m_nLastLoggedImage = m_nCurrentImage;
    }
    return image;
}

void CObjCTImageStack::LogCaches()
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log("Org images:\n");
    int position = 0;
    // Runs from the back, so position 0 is the newest record and the last line the next one to be
    // dropped.
    for (auto it = m_OrgCache.rbegin(); it != m_OrgCache.rend(); ++it)
        m_pMonitor->LogFormat("%d: %d\n", position++, it->slice);
    m_pMonitor->Log("Work images:\n");
    position = 0;
    for (auto it = m_WorkCache.rbegin(); it != m_WorkCache.rend(); ++it)
        m_pMonitor->LogFormat("%d: %d, size: %d\n", position++, it->slice, static_cast<int>(it->pending.size()));
}

void CObjCTImageStack::TrimCaches(int keep)
{
    // The original images go strictly by age; `keep` has no effect on them.
    while (static_cast<int>(m_OrgCache.size()) > m_nCacheSize)
        m_OrgCache.pop_front();
    while (static_cast<int>(m_WorkCache.size()) > m_nCacheSize) {
        // Fetched anew in each round because erasing from a deque invalidates its iterators. With
        // a cache size of 3 and the slices 5, 6, 7, 8, keeping 5 drops 6. Stepping past the kept
        // record needs a second one behind it, which a cache size of at least 1 guarantees.
        auto victim = m_WorkCache.begin();
        if (victim->slice == keep)
            ++victim;
        m_WorkCache.erase(victim);
    }
}
