#pragma once
// Qt-free models of the parameter dialogs of the image-stack commands and of
// the file-type choice. Each class works as the edit dialogs do: the command
// presets the members, runs DoModal (true for OK, the members then hold the
// answers; Cancel leaves them) and reads them back. Tests script them through
// the platform's user interface by template and control id.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DialogModel.h"

// "Build 2D Pointcloud" (template 289): the threshold in percent.
class CBuild2DPointCloudDlg {
public:
    static constexpr int IDD = 289;
    static constexpr int IDC_THRESHOLD = 1017;
    static constexpr const char* Title = "Build 2D Pointcloud";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    float m_fThreshold = 0.0f;   // percent
};

// "Image Parameters" (template 287): pixel size and slice distance (mm).
class CImageParamsDlg {
public:
    static constexpr int IDD = 287;
    static constexpr int IDC_PIXEL_SIZE = 1008;
    static constexpr int IDC_SLICE_DISTANCE = 1009;
    static constexpr const char* Title = "Image Parameters";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    float m_fPixelSize = 0.0f;
    float m_fSliceDistance = 0.0f;
};

// "Re-Sample Voxelmodel" (template 361): the x, y and z resolution in
// pixels, each 2 to 10000 (a value outside is refused with the range message
// and the dialog stays open).
class CResizeVoxelModelDlg {
public:
    static constexpr int IDD = 361;
    static constexpr int IDC_X_RESOLUTION = 1010;
    static constexpr int IDC_Y_RESOLUTION = 1011;
    static constexpr int IDC_Z_RESOLUTION = 1012;
    static constexpr int MinResolution = 2;
    static constexpr int MaxResolution = 10000;
    static constexpr const char* Title = "Re-Sample Voxelmodel";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nXResolution = 0;
    int32_t m_nYResolution = 0;
    int32_t m_nZResolution = 0;
};

// "Build 3D Pointcloud" (template 288): the image range ("From:" and "To:"
// as in "Build 3D Mesh"; a single image is a range), the threshold in
// percent and "Keep old data". The form refuses a last image before the
// first with "Invalid Selection!" and puts both back to the whole stack.
class CBuild3DPointCloudDlg {
public:
    static constexpr int IDD = 288;
    static constexpr int IDC_FROM = 1243;
    static constexpr int IDC_TO = 1244;
    static constexpr int IDC_THRESHOLD = 1017;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr const char* Title = "Build 3D Pointcloud";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nNumImages = 0;    // set by the command
    int32_t m_nFirstImage = 0;   // answers, 0-based
    int32_t m_nLastImage = 0;
    uint32_t m_nThreshold = 0;   // percent
    int32_t m_nKeepOldData = 0;
};

// "Build 3D Mesh" (template 290), the older form: the image range as in
// template 380 (refused unless it spans two images), the threshold, and the
// reduction with its triangle quality (0 ... 0.25, also on a slider of
// 0 ... 250 thousandths), feature angle (0 ... 180 degrees), tolerance
// (0 ... 100000 mm) and block size (1 ... 1000000 triangles), whose fields
// are enabled only while "Enabled::" is checked.
class CBuild3DMeshDlg {
public:
    static constexpr int IDD = 290;
    static constexpr int IDC_FROM = 1243;
    static constexpr int IDC_TO = 1244;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_TOLERANCE = 1208;
    static constexpr int IDC_FEATURE_ANGLE = 1126;
    static constexpr int IDC_BLOCK_SIZE = 1185;
    static constexpr int IDC_REDUCTION = 1006;
    static constexpr int IDC_TRIANGLE_QUALITY = 1184;
    static constexpr int IDC_QUALITY_SLIDER = 1067;
    static constexpr int IDC_THRESHOLD = 1017;
    static constexpr const char* Title = "Build 3D Mesh";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nNumImages = 0;
    int32_t m_nFirstImage = 0;
    int32_t m_nLastImage = 0;
    int32_t m_nKeepOldData = 0;
    float m_fTriangleQuality = 0.0f;
    float m_fFeatureAngle = 0.0f;   // degrees
    float m_fTolerance = 0.0f;      // mm
    int32_t m_nBlockSize = 0;       // triangles
    int32_t m_nReduction = 0;
    float m_fThreshold = 0.0f;   // percent
};

// "Build 3D Mesh" (template 380): the image range of a stack ("From:" and
// "To:", one entry "Image <k> of <n>" per image), the threshold in percent,
// the closing and skipping of the volume, and either the reduction
// (tolerance, maximal side length, triangle quality, block size) or the
// sequential storing (file name, buffer size), never both. The model's two
// range fields are choices whose selections are the first and last index;
// "Browse" carries the initial folder as its text. The form refuses a range whose last image does not follow the first with
// "Invalid Selection!" and puts both back to the whole stack.
class CBuild3DMeshNewDlg {
public:
    static constexpr int IDD = 380;
    static constexpr int IDC_FROM = 1243;
    static constexpr int IDC_TO = 1244;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_THRESHOLD = 1017;
    static constexpr int IDC_CLOSED_XY = 1395;
    static constexpr int IDC_CLOSED_Z = 1397;
    static constexpr int IDC_SKIP_XY = 1394;
    static constexpr int IDC_SKIP_Z = 1396;
    static constexpr int IDC_BLOCK_SIZE = 1185;
    static constexpr int IDC_BUFFER_SIZE = 1189;
    static constexpr int IDC_REDUCTION = 1423;
    static constexpr int IDC_SEQUENTIAL = 1426;
    static constexpr int IDC_FILE_NAME = 1427;
    static constexpr int IDC_BROWSE = 1422;
    static constexpr int IDC_TOLERANCE = 1424;
    static constexpr int IDC_MAX_SIDE_LENGTH = 1425;
    static constexpr int IDC_TRIANGLE_QUALITY = 1184;
    static constexpr const char* Title = "Build 3D Mesh";
    static constexpr const char* InvalidSelectionMessage = "Invalid Selection!";

    // The entries of the range fields: "Image 1 of n" ... "Image n of n".
    static std::vector<std::string> ImageEntries(int count);

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nNumImages = 0;    // set by the command
    int32_t m_nFirstImage = 0;   // answers, 0-based
    int32_t m_nLastImage = 0;
    int32_t m_nKeepOldData = 0;
    float m_fThreshold = 0.0f;   // percent
    int32_t m_nClosedXY = 0;
    int32_t m_nClosedZ = 0;
    int32_t m_nSkipXY = 0;   // pixels
    int32_t m_nSkipZ = 0;
    int32_t m_nBlockSize = 0;    // triangles
    int32_t m_nBufferSize = 0;   // triangles
    int32_t m_nReduction = 0;
    int32_t m_nSequential = 0;
    std::string m_strFileName;
    float m_fTolerance = 0.0f;       // mm
    float m_fMaxSideLength = 0.0f;   // mm
    float m_fTriangleQuality = 0.0f;
    // Where "Browse" starts; the application's folder, set by the command.
    std::string m_strInitialFolder;
};

// "File Types" (template 446): a list of file-type texts, several of which
// may be chosen. The model's list field holds the texts as its choices and
// the chosen entries in its text, one character per entry ('1' chosen, '0'
// not). OK sets the flag of every chosen entry; the others keep theirs.
class CORVAFileTypesDlg {
public:
    static constexpr int IDD = 446;
    static constexpr int IDC_LIST = 1138;
    static constexpr const char* Title = "File Types";

    // Both lists belong to the command and outlive the dialog; the flag list
    // has one entry per text.
    CORVAFileTypesDlg(const std::vector<std::string>* texts, std::vector<int>* flags);

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

private:
    const std::vector<std::string>* m_pTexts;
    std::vector<int>* m_pFlags;
};

// "Goto Slice" (template 376): the number of the image to show (1-based) and
// the static text "out of %d" beside it. The range is the caller's check.
class CCTGoSliceDlg {
public:
    static constexpr int IDD = 376;
    static constexpr int IDC_NUMBER = 1137;
    static constexpr int IDC_TEXT = 1381;
    static constexpr const char* Title = "Goto Slice";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nNumber = 0;
    std::string m_strText;
};
