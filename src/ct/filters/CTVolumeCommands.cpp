// The commands of the volume filter and the segmentation: file dialog,
// parameter dialog with the defaults of each command, the run.

#include "core/CORVAApp.h"
#include "ct/filters/CCTVolFilterDlg.h"
#include "ct/filters/CORVACTSegmentation.h"
#include "ct/filters/CORVACTVolFilter.h"
#include "ct/filters/CTVolumeFileDialogs.h"
#include "platform/Services.h"

namespace {

void SetStatus(const std::string& text)
{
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
    CCTVolFilterDlg dlg;
    dlg.m_nXFrom = 215;
    dlg.m_nXTo = 341;
    dlg.m_nYFrom = 193;
    dlg.m_nYTo = 308;
    dlg.m_nZFrom = 150;
    dlg.m_nZTo = slices - 1;
    dlg.m_fThreshold = threshold * 100.0f;
    dlg.m_nNeighbors = 4;
    dlg.m_fMinVolume = 1.0f;
    if (!dlg.DoModal())
        return;
    orvena::platform::WaitCursor wait;
    SetStatus("Filtering volume...");
    if (FilterFile(input, output, dlg.m_nXFrom, dlg.m_nXTo + 1, dlg.m_nYFrom, dlg.m_nYTo + 1, dlg.m_nZFrom,
                   dlg.m_nZTo + 1, dlg.m_nNeighbors, DefaultBlockSize, {}, 0) != 0)
        orvena::platform::Ui().Message("Filtering " + input + " failed!");
    SetStatus("Ready");
}

int CORVACTSegmentation::AskVoxelModelFile(std::string& path) { return AskVoxelModelPath(AskTitle, path); }

int CORVACTSegmentation::ReadVoxelModelInfo(const std::string& path, int& width, int& height, int& slices,
                                            float& threshold)
{
    return ReadVoxelModelStackInfo(path, width, height, slices, threshold);
}

void CORVACTSegmentation::SegmentVoxelModel()
{
    std::string path;
    if (AskVoxelModelFile(path) != 0)
        return;
    int width = 0, height = 0, slices = 0;
    float threshold = 0.0f;
    if (ReadVoxelModelInfo(path, width, height, slices, threshold) != 0)
        return;
    CCTVolFilterDlg dlg;
    dlg.m_nXTo = width - 1;
    dlg.m_nYTo = height - 1;
    dlg.m_nZTo = slices - 1;
    dlg.m_fThreshold = threshold * 100.0f;
    dlg.m_nNeighbors = 0;
    dlg.m_fMinVolume = 1.0f;
    if (!dlg.DoModal())
        return;
    orvena::platform::WaitCursor wait;
    SetStatus("Segmenting volume...");
    std::vector<uint16_t> voxels;
    if (Segment(path, dlg.m_nXFrom, dlg.m_nXTo + 1, dlg.m_nYFrom, dlg.m_nYTo + 1, dlg.m_nZFrom, dlg.m_nZTo + 1,
                dlg.m_fThreshold / 100.0f, dlg.m_fMinVolume, voxels) != 0)
        orvena::platform::Ui().Message("Segmenting " + path + " failed!");
    SetStatus("Ready");
}
