// The morphological filter command and the voxel-model helpers of the CT
// tools.

#include "core/CORVAApp.h"
#include "ct/filters/CTVolumeFileDialogs.h"
#include "ct/stack/CObjCTImageStack.h"
#include "ct/tools/CORVACTTools.h"
#include "platform/Services.h"

int CORVACTTools::AskFilterFiles(std::string& inputPath, std::string& outputPath)
{
    return AskFilterInputAndOutput("Filter Voxelmodel", inputPath, outputPath);
}

int CORVACTTools::ReadVoxelModelInfo(const std::string& path, int& width, int& height, int& slices, float& threshold)
{
    return ReadVoxelModelStackInfo(path, width, height, slices, threshold);
}

float CORVACTTools::GetTenthOfMeanVoxelEdge(CObjCTImageStack* stack)
{
    if (!stack)
        return 0.0f;
    // Two pixel edges plus one slice distance, divided by 3, is the mean edge, and divided by 30 a
    // tenth of it: pixel size 0.3 and slice distance 0.6 give 1.2 / 30 = 0.04.
    return (2.0f * stack->m_fWorkPixelSizeX + stack->m_fWorkSliceDist) / 30.0f;
}

// The order matters: the prompt needs the slice count and threshold read from the chosen input,
// and a nonzero result or a refused prompt returns before MorphFilter starts.
void CORVACTTools::MorphFilterVoxelModel()
{
    std::string input;
    std::string output;
    if (AskFilterFiles(input, output) != 0)
        return;
    int width = 0, height = 0, slices = 0;
    float threshold = 0.0f;
    if (ReadVoxelModelInfo(input, width, height, slices, threshold) != 0)
        return;
    VoxelWindowPrompt prompt{{217, 331, 201, 314, 149, slices}, threshold, 2, 1.0f};
    if (!AskVoxelWindow(prompt))
        return;
    orvena::platform::WaitCursor wait;
    CORVAApp* app = CORVAApp::GetCurrent();
    if (app)
        app->SetStatusText("Filtering volume...", 0);
    const VoxelWindow& w = prompt.window;
    // A failure is only reported; control still goes on to the block below, so the status text
    // returns to "Ready" either way.
    if (MorphFilter(input, output, w.x0, w.x1, w.y0, w.y1, w.z0, w.z1, prompt.neighbours, prompt.threshold,
                    prompt.minVolume) != 0)
        orvena::platform::Ui().Message("Filtering " + input + " failed!");
    if (app)
        app->SetStatusText("Ready", 0);
}
