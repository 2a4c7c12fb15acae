#pragma once
// Template and control ids of the four scan-processing parameter dialogs
// ("Merge Scans", "Filter Cloud", "Filter Mesh", "Add Scan Normals"), shared
// by their Qt-free models and their Qt forms. Each "Enable Funktion:" check
// box switches the fields of its group.

namespace orvena::platform::dlg {

// "Merge Scans": cylinder merging of overlaps (mm).
constexpr int SPMergeScansTemplate = 477;
constexpr int SPMergeScansRemoveOverlaps = 1005;   // check "Enable Funktion:" in "Remove Overlaps"
constexpr int SPMergeScansMergeRadius = 1608;      // edit, float, mm
constexpr int SPMergeScansCylinderLength = 1609;   // edit, float, mm (half-length)
constexpr int SPMergeScansKeepOldData = 1087;      // check "Keep Old Data"

// "Filter Cloud": four stages, lengths and radii in mm.
constexpr int SPFilterCloudTemplate = 478;
constexpr int SPFilterCloudRemoveOutliers = 1005;         // check "Enable Funktion:" in "Remove Outliers"
constexpr int SPFilterCloudGrowRadius = 1612;             // edit, float
constexpr int SPFilterCloudNumberOfPoints = 1613;         // edit, int
constexpr int SPFilterCloudSpaceSampling = 1006;          // check "Enable Funktion:" in "Space Sampling"
constexpr int SPFilterCloudSpaceRadius = 1610;            // edit, float
constexpr int SPFilterCloudSpaceCylinderLength = 1620;    // edit, float
constexpr int SPFilterCloudSpaceUseCylinder = 1008;       // check beside "Use Cylinder:"
constexpr int SPFilterCloudSmoothing = 1009;              // check "Enable Funktion:" in "Smoothing"
constexpr int SPFilterCloudSmoothRadius = 1614;           // edit, float ("Search Radius:")
constexpr int SPFilterCloudSmoothCylinderLength = 1615;   // edit, float
constexpr int SPFilterCloudSmoothUseCylinder = 1010;      // check beside "Use Cylinder:"
constexpr int SPFilterCloudIterations = 1616;             // edit, int
constexpr int SPFilterCloudMaxDeviation = 1617;           // edit, float
constexpr int SPFilterCloudMedianSampling = 1007;         // check "Enable Funktion:" in "Median Sampling"
constexpr int SPFilterCloudMedianRadius = 1611;           // edit, float
constexpr int SPFilterCloudKeepOldData = 1087;            // check "Keep Old Data"

// "Filter Mesh": Laplace filter, spike filter, small parts.
constexpr int SPFilterMeshTemplate = 479;
constexpr int SPFilterMeshLaplace = 1005;           // check "Enable Funktion:" in "Laplace Filter"
constexpr int SPFilterMeshIterations = 1614;        // edit, int
constexpr int SPFilterMeshMaxDeviation = 1615;      // edit, float, mm
constexpr int SPFilterMeshSpike = 1006;             // check "Enable Funktion:" in "Spike Filter"
constexpr int SPFilterMeshAngle = 1616;             // edit, float, degrees
constexpr int SPFilterMeshSmallParts = 1007;        // check "Enable Funktion:" in "Remove Small Parts"
constexpr int SPFilterMeshMinPartSize = 1617;       // edit, int, triangles
constexpr int SPFilterMeshKeepOnlyLargest = 1008;   // check beside "Keep only largest:"
constexpr int SPFilterMeshKeepOldData = 1087;       // check "Keep Old Data"

// "Add Scan Normals".
constexpr int SPAddScanNormalsTemplate = 481;
constexpr int SPAddScanNormalsSampleRadius = 1443;   // edit, float, times the average point distance
constexpr int SPAddScanNormalsMergeScans = 1016;     // check beside "Merge Scans:"
constexpr int SPAddScanNormalsKeepOldData = 1015;    // check "Keep old data"

}   // namespace orvena::platform::dlg
