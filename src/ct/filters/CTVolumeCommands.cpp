// The commands of the volume filter and the segmentation: file dialog,
// parameter dialog with the defaults of each command, the run.

#include "core/CORVAApp.h"
#include "ct/filters/CORVACTSegmentation.h"
#include "ct/filters/CORVACTVolFilter.h"
#include "ct/filters/CTVolumeFileDialogs.h"
#include "platform/Services.h"

namespace {

void SetStatus(const std::string& text)
{
    // Without a current application the text is dropped, so the commands also run without a main
    // window.
    if (CORVAApp* app = CORVAApp::GetCurrent())
        app->SetStatusText(text, 0);
}

}   // namespace

int CORVACTVolFilter::AskFilterFiles(std::string& inputPath, std::string& outputPath)
{
    return AskFilterInputAndOutput(AskTitle, inputPath, outputPath);
}

int CORVACTVolFilter::ReadVoxelModelInfo(const std::string& path, int& width, int& height, int& slices,
                                         float& threshold)
{
    return ReadVoxelModelStackInfo(path, width, height, slices, threshold);
}

// Runs the steps in order: files, sizes, parameters, filter. A cancel or an unreadable file ends
// the command before anything is written and without a message from here.
void CORVACTVolFilter::FilterVoxelModel()
{
    std::string input;
    std::string output;
    if (AskFilterFiles(input, output) != 0)
        return;
    int width = 0, height = 0, slices = 0;
    float threshold = 0.0f;
    if (ReadVoxelModelInfo(input, width, height, slices, threshold) != 0)
        return;
    // The window is half-open, so the x preset 215, 342 appears in the dialog as 215 to 341. Only
    // the z end comes from the file.
    VoxelWindowPrompt prompt{{215, 342, 193, 309, 150, slices}, threshold, 4, 1.0f};
    if (!AskVoxelWindow(prompt))
        return;
    orvena::platform::WaitCursor wait;
    SetStatus("Filtering volume...");
    const VoxelWindow& w = prompt.window;
    // The neighbours answer is the radius: the preset 4 gives a cube of edge 9. With the empty
    // voxel list no voxel is overwritten before filtering, so the value 0 has no effect.
    if (FilterFile(input, output, w.x0, w.x1, w.y0, w.y1, w.z0, w.z1, prompt.neighbours, DefaultBlockSize, {}, 0) != 0)
        orvena::platform::Ui().Message("Filtering " + input + " failed!");
    SetStatus("Ready");
}

int CORVACTSegmentation::AskVoxelModelFile(std::string& path) { return AskVoxelModelPath(AskTitle, path); }

int CORVACTSegmentation::ReadVoxelModelInfo(const std::string& path, int& width, int& height, int& slices,
                                            float& threshold)
{
    return ReadVoxelModelStackInfo(path, width, height, slices, threshold);
}

// Same order of steps as FilterVoxelModel, but with a single path, since no output file is asked
// for.
void CORVACTSegmentation::SegmentVoxelModel()
{
    std::string path;
    if (AskVoxelModelFile(path) != 0)
        return;
    int width = 0, height = 0, slices = 0;
    float threshold = 0.0f;
    if (ReadVoxelModelInfo(path, width, height, slices, threshold) != 0)
        return;
    // The preset covers the whole volume: a width of 512 is shown as 0 to 511. The neighbours
    // field stays 0 and its answer is not passed on to Segment.
    VoxelWindowPrompt prompt{{0, width, 0, height, 0, slices}, threshold, 0, 1.0f};
    if (!AskVoxelWindow(prompt))
        return;
    orvena::platform::WaitCursor wait;
    SetStatus("Segmenting volume...");
    std::vector<uint16_t> voxels;
    const VoxelWindow& w = prompt.window;
    if (Segment(path, w.x0, w.x1, w.y0, w.y1, w.z0, w.z1, prompt.threshold, prompt.minVolume, voxels) != 0)
        orvena::platform::Ui().Message("Segmenting " + path + " failed!");
    SetStatus("Ready");
}
