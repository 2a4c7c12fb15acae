// The morphological filter command and the voxel-model helpers of the CT
// tools.

#include "core/CORVAApp.h"
#include "ct/filters/CCTVolFilterDlg.h"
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
    return (2.0f * stack->m_fWorkPixelSizeX + stack->m_fWorkSliceDist) / 30.0f;
}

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
    CCTVolFilterDlg dlg;
    dlg.m_nXFrom = 217;
    dlg.m_nXTo = 330;
    dlg.m_nYFrom = 201;
    dlg.m_nYTo = 313;
    dlg.m_nZFrom = 149;
    dlg.m_nZTo = slices - 1;
    dlg.m_fThreshold = threshold * 100.0f;
    dlg.m_nNeighbors = 2;
    dlg.m_fMinVolume = 1.0f;
    if (!dlg.DoModal())
        return;
    orvena::platform::WaitCursor wait;
    CORVAApp* app = CORVAApp::GetCurrent();
    if (app)
        app->SetStatusText("Filtering volume...", 0);
    if (MorphFilter(input, output, dlg.m_nXFrom, dlg.m_nXTo + 1, dlg.m_nYFrom, dlg.m_nYTo + 1, dlg.m_nZFrom,
                    dlg.m_nZTo + 1, dlg.m_nNeighbors, dlg.m_fThreshold / 100.0f, dlg.m_fMinVolume) != 0)
        orvena::platform::Ui().Message("Filtering " + input + " failed!");
    if (app)
        app->SetStatusText("Ready", 0);
}
