/*
 * Collects what the volume commands need from the user and from the chosen file before a run
 * starts. AskFilterInputAndOutput builds on AskVoxelModelPath and DerivedOutputPath, while the
 * stack information read from the file presets the prompt that AskVoxelWindow shows. The functions
 * share no state apart from the stored "DataPath" setting.
 */
#include "ct/filters/CTVolumeFileDialogs.h"

#include <filesystem>
#include <vector>

#include "core/CORVAMonitor.h"
#include "ct/filters/CCTVolFilterDlg.h"
#include "ct/stack/CObjCTImageStack.h"
#include "platform/Services.h"

int AskVoxelModelPath(const char* title, std::string& path)
{
    orvena::platform::FileDialogRequest request;
    request.title = title;
    request.folder = orvena::platform::Profile().GetString("Settings", "DataPath", "");
    request.filters = {{"Voxelmodel (*.rek)", "*.rek"}};
    request.pathMustExist = true;
    std::vector<std::filesystem::path> paths;
    // An accepted dialog with an empty list counts as a cancel, which keeps front() below valid.
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return -1;
    path = paths.front().string();
    // Stored only after a choice, so a cancel keeps the earlier folder.
    orvena::platform::Profile().WriteString("Settings", "DataPath", paths.front().parent_path().string());
    return 0;
}

std::string DerivedOutputPath(const std::string& inputPath)
{
    const std::filesystem::path input(inputPath);
    const std::string name = input.filename().string();
    // Only the file name is searched, so a dot in a folder name cuts nothing: "/data.v2/scan"
    // becomes "/data.v2/scan_out.rek", and "a.b.rek" becomes "a.b_out.rek".
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return (input.parent_path() / (stem + "_out.rek")).string();
}

int AskFilterInputAndOutput(const char* title, std::string& inputPath, std::string& outputPath)
{
    std::string input;
    if (AskVoxelModelPath(title, input) != 0)
        return -1;
    const std::string output = DerivedOutputPath(input);
    std::error_code ec;
    // With the error code, exists does not throw; a failed check reads as "not there" and no
    // question is asked.
    if (std::filesystem::exists(output, ec)) {
        const auto answer = orvena::platform::Ui().Ask(output + " already exists.\nDo you want to replace it?",
                                                       orvena::platform::MsgButtons::YesNo);
        if (answer != orvena::platform::MsgResult::Yes)
            return -1;
    }
    // Assigned last, so a cancel or a No leaves the caller's strings as they were.
    inputPath = input;
    outputPath = output;
    return 0;
}

int ReadVoxelModelStackInfo(const std::string& path, int& width, int& height, int& slices, float& threshold)
{
    CObjCTImageStack stack;
    {
        ScopedLoggingOff quiet(GetMonitor());
        if (stack.LoadVolumeFile(path) != 0)
            return -1;
    }
    stack.GetWorkingSize(width, height, slices);
    threshold = stack.GetThreshold();
    return 0;
}

bool AskVoxelWindow(VoxelWindowPrompt& prompt)
{
    CCTVolFilterDlg dlg;
    dlg.m_nXFrom = prompt.window.x0;
    // Half-open ends become inclusive ones here and are turned back after the dialog: 342 is shown
    // as 341 and returns as 342.
    dlg.m_nXTo = prompt.window.x1 - 1;
    dlg.m_nYFrom = prompt.window.y0;
    dlg.m_nYTo = prompt.window.y1 - 1;
    dlg.m_nZFrom = prompt.window.z0;
    dlg.m_nZTo = prompt.window.z1 - 1;
    // The dialog works in percent: 0.4 is shown as 40 and divided by 100 again on the way back.
    dlg.m_fThreshold = prompt.threshold * 100.0f;
    dlg.m_nNeighbors = prompt.neighbours;
    dlg.m_fMinVolume = prompt.minVolume;
    if (!dlg.DoModal())
        return false;
    prompt.window = {dlg.m_nXFrom, dlg.m_nXTo + 1, dlg.m_nYFrom, dlg.m_nYTo + 1, dlg.m_nZFrom, dlg.m_nZTo + 1};
    prompt.threshold = dlg.m_fThreshold / 100.0f;
    prompt.neighbours = dlg.m_nNeighbors;
    prompt.minVolume = dlg.m_fMinVolume;
    return true;
}
