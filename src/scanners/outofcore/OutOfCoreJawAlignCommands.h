#pragma once
// Start-up binding of the out-of-core jaw alignment of the dispatcher:
// 33392 "Jaw Align Scans" takes the selected point clouds as the jaw scans,
// gathers the stump scans (point clouds) under "Select Stump Scans" and runs
// CWU_JawAlign::JawAlignment on both.

namespace orvena::scanners {

namespace cmd {
constexpr int JawAlignStumpScans = 33392;
}   // namespace cmd

constexpr const char* SelectStumpScansPrompt = "Select Stump Scans";

void RegisterOutOfCoreJawAlignCommands();

}   // namespace orvena::scanners
