#pragma once
// The file steps of the volume commands: the open-file dialog for a voxel
// model file (starting in the "DataPath" folder, which then becomes the
// chosen file's folder), the derived output path (the input up to its last
// "." followed by "_out.rek"), the question before an existing output is
// replaced, the sizes and threshold of a file opened as an image stack, and
// the "Filter Volume" dialog's voxel window and parameters.
//
// User-interface thread only.

#include <string>

// 0 with the chosen path, or -1 on cancel.
int AskVoxelModelPath(const char* title, std::string& path);
// The input up to its last "." (of the file name) followed by "_out.rek".
std::string DerivedOutputPath(const std::string& inputPath);
// AskVoxelModelPath, then the derived output; an existing output is
// replaced only when the user answers Yes. 0, or -1 on cancel or No.
int AskFilterInputAndOutput(const char* title, std::string& inputPath, std::string& outputPath);
// Opens the file as an image stack (logging off while it loads) for its
// working size and threshold (the automatic one when none is set). 0 or -1.
int ReadVoxelModelStackInfo(const std::string& path, int& width, int& height, int& slices, float& threshold);

// A window of voxels, half-open: [x0, x1) x [y0, y1) x [z0, z1).
struct VoxelWindow {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
};
// What a voxel-model command asks in the "Filter Volume" dialog: the window
// (shown with its last voxels, inclusive), the threshold (0..1, shown in
// percent), the neighbours (the filter's radius in voxels) and the smallest
// particle kept (mm^3).
struct VoxelWindowPrompt {
    VoxelWindow window;
    float threshold = 0.0f;
    int neighbours = 0;
    float minVolume = 0.0f;
};
// Shows the dialog preset with `prompt` and puts the answer into it; false
// on cancel (prompt unchanged).
bool AskVoxelWindow(VoxelWindowPrompt& prompt);
