// The morphological opening of voxel model files: erosion by the minimum
// filter into a temporary file beside the input, removal of the particles
// below the minimum volume that the segmentation finds in the eroded volume,
// and dilation by the maximum filter into the output.

#include <algorithm>
#include <filesystem>

#include "core/CORVAMonitor.h"
#include "ct/filters/CORVACTSegmentation.h"
#include "ct/filters/CORVACTVolFilter.h"
#include "ct/filters/CTReplacingFile.h"
#include "ct/tools/CORVACTTools.h"

namespace {

// Grows the window by this many voxels for the particle search, so that
// particles cut by the window's faces are seen whole.
constexpr int kSearchMargin = 20;

// Removes the temporary file on every exit of the filter.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(std::filesystem::path path) : m_path(std::move(path)) {}
    ~TemporaryFileGuard()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

private:
    std::filesystem::path m_path;
};

}   // namespace

int CORVACTTools::MorphFilter(const std::string& inputPath, const std::string& outputPath, int x0, int x1, int y0,
                              int y1, int z0, int z1, int radius, float threshold, float minVolume)
{
    CORVAMonitor* monitor = GetMonitor();
    CORVACTMinFilter minFilter;
    CORVACTMaxFilter maxFilter;
    CORVACTSegmentation segmentation;
    std::vector<uint16_t> voxels;
    ScopedStopwatch watch(monitor, "Morph Filter Total");
    // The dilation reads only the temporary file, so its own check cannot see
    // an output that is the input under another name.
    if (inputPath == outputPath || IsSameExistingFile(inputPath, outputPath)) {
        watch.Cancel();
        return Failed;
    }
    const std::string tempPath = inputPath + ".tmp";
    // Created exclusively: a file of that name that is not ours is left alone.
    if (!CreateExclusiveFile(tempPath)) {
        monitor->LogFormat("Cannot create temporary file %s\n", tempPath.c_str());
        watch.Cancel();
        return Failed;
    }
    TemporaryFileGuard guard(tempPath);
    if (minFilter.FilterFile(inputPath, tempPath, x0, x1, y0, y1, z0, z1, radius, CORVACTVolFilter::DefaultBlockSize,
                             voxels, 0) != 0) {
        watch.Cancel();
        return Failed;
    }
    const int sx0 = std::max(x0 - kSearchMargin, 0);
    const int sx1 = std::min(x1 + kSearchMargin, minFilter.m_nWidth);
    const int sy0 = std::max(y0 - kSearchMargin, 0);
    const int sy1 = std::min(y1 + kSearchMargin, minFilter.m_nHeight);
    const int sz0 = std::max(z0 - kSearchMargin, 0);
    const int sz1 = std::min(z1 + kSearchMargin, minFilter.m_nSlices);
    if (segmentation.Segment(tempPath, sx0, sx1, sy0, sy1, sz0, sz1, threshold, minVolume, voxels) != 0) {
        watch.Cancel();
        return Failed;
    }
    if (maxFilter.FilterFile(tempPath, outputPath, x0, x1, y0, y1, z0, z1, radius, CORVACTVolFilter::DefaultBlockSize,
                             voxels, 0) != 0) {
        watch.Cancel();
        return Failed;
    }
    return Success;
}
