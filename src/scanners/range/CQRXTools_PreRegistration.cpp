// The scan pose: Trafos and Trafoparams files, the pre-registration command
// and the tilt and rotation encoding of a pose.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/FileHost.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/range/CQRXFileIO.h"
#include "scanners/range/CQRXTools.h"

namespace {

constexpr const char* LoadError = "Error loading trafoparams";
constexpr float DegreesPerRadian = 57.29578f;
constexpr float PiForAngles = 3.1415927f;

// Rejects NaN and both infinities, so that one damaged number in a file cannot spread through a
// whole transform.
bool AllFinite(const float* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

orvena::platform::FileDialogRequest TrafoDialog()
{
    orvena::platform::FileDialogRequest request;
    request.title = "Import Trafo";
    request.filters = {{"Trafos (*.bin)", "*.bin"}};
    request.folder = orvena::document::GetFileHost().GetDataPath();
    request.pathMustExist = true;
    return request;
}

// The user's Trafos file, or nothing on Cancel.
bool AskTrafoFile(std::filesystem::path& path)
{
    std::vector<std::filesystem::path> chosen;
    // The path is written only when a file was chosen. An empty list counts as Cancel, because
    // front() on it would be undefined.
    if (!orvena::platform::Ui().OpenFiles(TrafoDialog(), chosen) || chosen.empty())
        return false;
    path = chosen.front();
    return true;
}

// The twelve floats of a Trafos file: R column by column, then T; R comes
// out row by row. A file that cannot be opened, is shorter than its twelve
// values or holds a value that is not a finite number shows the load error.
bool ReadTrafosFile(const std::filesystem::path& path, float* rotation, float* translation)
{
    // Opened as binary because the twelve floats, 48 bytes, are read straight into memory in the
    // machine's own byte order. Anything after them is ignored.
    std::ifstream file(path, std::ios::binary);
    float values[12];
    // The tests run left to right, so the values are looked at only after a complete read. Up to
    // this point the caller's arrays are untouched, and a failure leaves them so.
    if (!file || !file.read(reinterpret_cast<char*>(values), sizeof values) || !AllFinite(values, 12)) {
        orvena::platform::Ui().Message(LoadError, orvena::platform::MsgButtons::Ok);
        return false;
    }
    // Transposes while copying: the second float of the file, column 0 and row 1, goes to
    // rotation[3].
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            rotation[3 * r + c] = values[3 * c + r];
    for (int i = 0; i < 3; ++i)
        translation[i] = values[9 + i];
    return true;
}

// Takes exactly one line per call, so the callers depend on the line layout of the file. Text
// after the third number is ignored; fewer than three numbers or a value that is not finite fails,
// and out may then be partly written.
bool ReadThree(std::ifstream& file, float* out)
{
    std::string line;
    if (!std::getline(file, line))
        return false;
    return std::sscanf(line.c_str(), "%f %f %f", &out[0], &out[1], &out[2]) == 3 && AllFinite(out, 3);
}

int32_t PackScanPosition(int tilt, int rotation)
{
    // The mask keeps the sign bits of a negative tilt out of the upper half, where they would
    // overwrite the rotation. Tilt -5 and rotation 90 give 0xFFFB below and 0x005A above, together
    // 0x005AFFFB; a reader has to sign-extend the lower half to get -5 back.
    const uint32_t low = static_cast<uint32_t>(tilt) & 0xFFFFu;
    return static_cast<int32_t>(low | (static_cast<uint32_t>(rotation) << 16));
}

}   // namespace

// With automatic set, the file is found by name in the data folder without asking; otherwise the
// user picks it. Returns 0 on success and -1 on Cancel, on a file that does not open or on
// malformed content. The output arrays are written only once everything has been read.
int CQRXTools::ReadTrafoParams(const std::string& scanName, float* translation, float* rotation, bool automatic)
{
    const std::string folder = orvena::document::GetFileHost().GetDataPath();
    std::filesystem::path path;
    if (automatic) {
        path = std::filesystem::path(folder) / (scanName + ".5d.RxT");
    } else {
        orvena::platform::FileDialogRequest request;
        request.title = "Read trafoparams for " + scanName;
        request.filters = {{"Trafoparams (*.RxT)", "*.RxT"}, {"All Files (*.*)", "*.*"}};
        request.folder = folder;
        request.pathMustExist = true;
        std::vector<std::filesystem::path> chosen;
        if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
            return -1;
        path = chosen.front();
    }
    std::ifstream file(path);
    if (!file) {
        orvena::platform::Ui().Message(LoadError, orvena::platform::MsgButtons::Ok);
        return -1;
    }
    // The numbers go into local arrays first, so that a file that breaks off halfway does not
    // leave the caller with a mixed pose.
    float t[3], M[9];
    std::string ignored;
    // Each call consumes one line, so the order of the tests is the file format: the translation,
    // one line that is skipped, then the three rows of the matrix.
    if (!ReadThree(file, t) || !std::getline(file, ignored) || !ReadThree(file, M) || !ReadThree(file, M + 3) ||
        !ReadThree(file, M + 6))
        return -1;
    // As the binary scan header, in single precision.
    orvena::scanners::ScanPoseToTransform(M, t, rotation, translation);
    return 0;
}

int CQRXTools::ReadTrafo(float* translation, float* rotation)
{
    std::filesystem::path path;
    if (!AskTrafoFile(path))
        return -1;
    // The helper takes the rotation first, this method the translation first; both are plain float
    // pointers, so the compiler would not notice a swap.
    return ReadTrafosFile(path, rotation, translation) ? 0 : -1;
}

// Describes the pose by where it sends the z axis, which is the third column of the row-by-row
// matrix. The return is 0 in all cases: for a direction without angles the two outputs keep their
// old values, so callers set them beforehand, as PreRegistration does.
int CQRXTools::GetTiltAndRotation(const float* rotation, int& tilt, int& rotationDegrees)
{
    const float v[3] = {rotation[2], rotation[5], rotation[8]};
    if (DirectionToAngles(v, tilt, rotationDegrees) == 0)
        return 0;
    // The z image points straight up or down: no rotation to speak of.
    if (v[0] * v[0] + v[1] * v[1] == 0.0f && std::isfinite(v[2]) && v[2] != 0.0f) {
        tilt = v[2] > 0.0f ? 90 : -90;
        rotationDegrees = 0;
    }
    return 0;
}

// Expects a direction of about unit length. Tilt is the angle above the horizontal plane, rotation
// the whole degrees from 0 to 359 around z. Returns -1 without touching the outputs when a value
// is not finite or the direction has no horizontal part.
int CQRXTools::DirectionToAngles(const float* direction, int& tilt, int& rotationDegrees)
{
    if (!AllFinite(direction, 3))
        return -1;
    // Dropping z leaves the horizontal part, whose unit vector gives the rotation alone. For a
    // vertical direction nothing is left to normalize; GetTiltAndRotation catches that case.
    float wx = direction[0], wy = direction[1], wz = 0.0f;
    if (m_pMathCore->Normalize(wx, wy, wz) != 0)
        return -1;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // An angle of 60 degrees to the z axis gives a tilt of 30, and a downward direction comes out
    // negative.
    const float tiltDeg = 90.0f - m_pMathCore->AngleBetweenVectors(direction, up) * DegreesPerRadian;
    // Far from unit length the angle has no value (the arc sine of more
    // than 1): no angles rather than an undefined conversion.
    if (!std::isfinite(tiltDeg))
        return -1;
    // The clamp absorbs rounding that lifts wx slightly above 1, for which acos would return NaN.
    // Since acos covers only 0 to 180 degrees, the sign of wy picks the half: (0, 1, 0) gives 90
    // and then 270.
    float rotDeg = std::acos(std::fmax(-1.0f, std::fmin(1.0f, wx))) * DegreesPerRadian;
    if (wy > 0.0f)
        rotDeg = 360.0f - rotDeg;
    // std::round rounds half away from zero.
    int rot = static_cast<int>(std::round(rotDeg));
    if (rot < 0)
        rot += 360;
    // Rounding can reach the full circle: 359.7 becomes 360 and is stored as 0.
    if (rot >= 360)
        rot -= 360;
    tilt = static_cast<int>(std::round(tiltDeg));
    rotationDegrees = rot;
    return 0;
}

int CQRXTools::AnglesToDirection(int tilt, int rotationDegrees, float* direction)
{
    const float rot = static_cast<float>(rotationDegrees) * PiForAngles / 180.0f;
    const float tiltRad = static_cast<float>(tilt) * PiForAngles / 180.0f;
    direction[0] = std::cos(rot);
    // The minus sign matches the sense of rotation in DirectionToAngles: 270 degrees points along
    // positive y in both.
    direction[1] = -std::sin(rot);
    direction[2] = std::sin(tiltRad);
    return m_pMathCore->Normalize(direction[0], direction[1], direction[2]) == 0 ? 0 : -1;
}

// Asks for one Trafos file per object. Cancel or an unreadable file ends the loop, but the objects
// already done keep their results and the views are still updated.
void CQRXTools::PreRegistration(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    // Begun once before the loop, so that all moved objects share one undo step.
    m_pDoc->BeginUndoStep("Pre-Registration");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        std::filesystem::path path;
        if (!AskTrafoFile(path))
            break;
        float R[9], T[3];
        if (!ReadTrafosFile(path, R, T))
            break;
        std::unique_ptr<CORVAObject> result;
        // The transform writes into a new object of the same kind, so the coordinates of the
        // source stay as they are.
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object)) {
            auto moved = std::make_unique<CObjPtCloud>();
            CORVAPtCloudFunc().TransformCloud(*cloud, *moved, R, T);
            result = std::move(moved);
        } else if (auto* mesh = dynamic_cast<CObjTriMesh*>(object)) {
            auto moved = std::make_unique<CObjTriMesh>();
            CORVAMeshFunc().TransformCopyParallel(*mesh, *moved, R, T);
            result = std::move(moved);
        } else {
            continue;
        }
        CORVAObject* added = result.release();
        m_pDoc->AddObject(object, added, 0);
        added->SetStatus("Pre-Registrated");
        added->SetDisplayMode(object->GetDisplayMode());
        // The zeros matter: GetTiltAndRotation leaves them alone when the matrix yields no
        // direction, and the pose is then packed as 0 and 0.
        int tilt = 0, rotation = 0;
        GetTiltAndRotation(R, tilt, rotation);
        // Despite its name the field receives the packed tilt and rotation here, not a size.
        added->m_nScanGridSize = PackScanPosition(tilt, rotation);
    }
    // The scans have moved: the views refit to where they are now.
    m_pDoc->UpdateAllViews(0);
}
