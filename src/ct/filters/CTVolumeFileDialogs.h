#pragma once
// The file steps of the volume commands: the open-file dialog for a voxel
// model file (starting in the "DataPath" folder, which then becomes the
// chosen file's folder), the derived output path (the input up to its last
// "." followed by "_out.rek"), the question before an existing output is
// replaced, and the sizes and threshold of a file opened as an image stack.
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
