/*
 * Runs a milling job point by point against the stock grid and shows, logs and exports the result.
 * InitSimulation comes before stepping: it measures the path, sets up the stock and opens the log
 * and the entry file. A forward step goes through StepForwardAs, whose AdvanceOnePoint fetches the
 * next point, moves the tool through the grid and raises the point counter; status, diagrams and
 * log then read that counter. The 4-axis class reuses this path and overrides the steps in which a
 * rotary angle per point replaces turning the stock between sections.
 */
#include "cam/CCAMObj3AxMilling.h"

#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cam/CAMTexts.h"
#include "cam/CORVACAMOptionsDlg.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Opens the replay log for writing. A file that is already there is emptied
// only when it is one of our logs (it starts with the header line, or is
// empty); anything else is left alone and the job runs without a log.
std::FILE* OpenReplayLog(const std::filesystem::path& path)
{
    // Opened without O_TRUNC, so that the old content is still there for the check below.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    if (info.st_size > 0) {
        const size_t headerLength = std::strlen(CCAMObj3AxMilling::LogHeader);
        // Two bytes more than the header leave room for either line ending, so a longer first line
        // that merely begins with the header text does not count as a log. pread leaves the file
        // offset at 0, so writing starts at the beginning after the truncation.
        std::string start(headerLength + 2, '\0');
        const ssize_t got = ::pread(fd, start.data(), start.size(), 0);
        const bool ours = got >= static_cast<ssize_t>(headerLength) &&
                          start.compare(0, headerLength, CCAMObj3AxMilling::LogHeader) == 0 &&
                          (got == static_cast<ssize_t>(headerLength) || start[headerLength] == '\n' ||
                           (start[headerLength] == '\r' && got > static_cast<ssize_t>(headerLength) + 1 &&
                            start[headerLength + 1] == '\n'));
        if (!ours || ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return nullptr;
        }
    }
    // On success the stream owns the descriptor and fclose closes both; on failure the descriptor
    // still has to be closed here.
    std::FILE* file = fdopen(fd, "w");
    if (!file)
        ::close(fd);
    return file;
}

}   // namespace

CCAMObj3AxMilling::CCAMObj3AxMilling() {}

CCAMObj3AxMilling::~CCAMObj3AxMilling()
{
    for (CObjPtCloud* section : m_vSections)
        delete section;
    m_vSections.clear();
    if (m_pLogFile)
        std::fclose(m_pLogFile);
    m_pLogFile = nullptr;
    m_bLogOpen = 0;
}

void CCAMObj3AxMilling::AddPathSection(CObjPtCloud* section)
{
    if (section)
        m_vSections.push_back(section);
}

std::string CCAMObj3AxMilling::GetLogPath() const
{
    return std::filesystem::path(m_strFilePath).replace_extension(".log").string();
}

std::string CCAMObj3AxMilling::GetEntryFilePath() const
{
    return std::filesystem::path(m_strFilePath).replace_extension(".bin").string();
}

// Copies the box that InitSimulation measured; it is six zeros before that, or when the path has
// no cutting point.
int CCAMObj3AxMilling::GetPathBox(float box[6]) const
{
    std::copy(m_fPathBox, m_fPathBox + 6, box);
    return 0;
}

int CCAMObj3AxMilling::InitSimulation()
{
    std::string line = "Tools: ";
    for (int32_t tool : m_vToolNumbers)
        line += Format("%d  ", tool);
    line += "\nTool changes: ";
    for (int32_t point : m_vToolChangePoints)
        line += Format("%d  ", point);
    // No allowance is read from the files: every tool leaves 0.
    const float allowance[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    line += "\nAllowance: ";
    for (float a : allowance)
        line += Format("%4.3f  ", a);
    line += "\n";
    if (m_pMonitor)
        m_pMonitor->Log(line);

    // Starts inside out, so the first cutting point sets all six limits, and a path without one is
    // recognised afterwards by a minimum above its maximum.
    const float inf = std::numeric_limits<float>::infinity();
    float box[6] = {inf, -inf, inf, -inf, inf, -inf};
    bool finite = true;
    int number = 0;
    size_t change = 0;
    const int lastTool = m_vToolNumbers.empty() ? 0 : m_vToolNumbers.back();
    for (CObjPtCloud* section : m_vSections) {
        // For a section tagged 1, y and z are negated, which equals a half turn about X, so the
        // box covers both sides in one position of the stock. The stored points keep their signs.
        const float sign = section->GetObjectTag() == 1 ? -1.0f : 1.0f;
        for (CORVAPt& p : section->m_vPoints) {
            // change counts the tool changes at or before this point, and number runs on across
            // sections. With changes at 0 and 120 and tools 1 and 3, point 119 gets tool 1 and
            // point 120 tool 3. Points before the first change get the last tool. The change
            // points have to ascend, with a tool number for each.
            while (change < m_vToolChangePoints.size() && m_vToolChangePoints[change] <= number)
                ++change;
            const int tool = change > 0 ? m_vToolNumbers[change - 1] : lastTool;
            if (tool >= 1 && tool <= 4)
                p.z += allowance[tool - 1];
            // A radius or diameter read as "nan" or "inf" would reach the
            // needles as NaN cuts.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.nx) ||
                !(p.nx >= 0.0f) || !std::isfinite(p.ny) || !std::isfinite(p.nz))
                finite = false;
            if (p.tag == 1) {
                const float y = sign * p.y, z = sign * p.z;
                box[0] = std::min(box[0], p.x);
                box[1] = std::max(box[1], p.x);
                box[2] = std::min(box[2], y);
                box[3] = std::max(box[3], y);
                box[4] = std::min(box[4], z);
                box[5] = std::max(box[5], z);
            }
            ++number;
        }
    }
    if (box[0] > box[1])
        std::fill(box, box + 6, 0.0f);
    std::copy(box, box + 6, m_fPathBox);
    m_nTotalPoints = number;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Path curves: %d, total path points: %d\n", static_cast<int>(m_vSections.size()), number);
        m_pMonitor->LogFormat("Path bbox: X = %f...%f, Y = %f...%f, Z = %f...%f\n", box[0], box[1], box[2], box[3],
                              box[4], box[5]);
    }
    // The path box and the point total are already stored here, so they hold for a refused job
    // too.
    if (m_Stock.type == CORVACAMStock::None)
        return -1;
    const CORVACAMStock& s = m_Stock;
    const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
    // All four sizes have to be usable whatever the stock type, even the one its box does not
    // need.
    if (!finite || !usable(s.height) || !usable(s.length) || !usable(s.wide) || !usable(s.sharp1)) {
        if (m_pMonitor)
            m_pMonitor->LogString("CAM job refused: a non-finite or non-positive stock size or path value\n");
        return -1;
    }

    float stock[6];
    if (s.type == CORVACAMStock::Cylinder) {
        // The stock ends at the largest cutting x and reaches back from there: with that x at 50,
        // length 120 and height 40, the cylinder covers x -70 to 50 and y and z -20 to 20.
        const float stockBox[6] = {box[1] - s.length, box[1], -s.height / 2, s.height / 2, -s.height / 2, s.height / 2};
        std::copy(stockBox, stockBox + 6, stock);
    } else {
        const float stockBox[6] = {box[1] - s.wide, box[1], -s.wide / 2, s.wide / 2, -s.height / 2, s.height / 2};
        std::copy(stockBox, stockBox + 6, stock);
    }
    orvena::platform::WaitCursor wait;
    std::copy(stock, stock + 6, m_fStockBox);
    // A side thinner than 0.0001 is widened by 0.01 each way in m_fStockBox alone; the grid and
    // the diagrams take the unwidened values.
    for (int axis = 0; axis < 3; ++axis)
        if (m_fStockBox[2 * axis + 1] - m_fStockBox[2 * axis] < 0.0001f) {
            m_fStockBox[2 * axis] -= 0.01f;
            m_fStockBox[2 * axis + 1] += 0.01f;
        }

    float resolution = 0.0f, sampleDistance = 0.0f;
    GetCAMPrecision(0, resolution, sampleDistance);
    const int grid = s.type == CORVACAMStock::Cylinder
                         ? m_Grid.InitGrid(stock[0], stock[1], stock[2], stock[3], stock[4], stock[5], resolution,
                                           sampleDistance, CORVACAMObjGrid::StockCylinder, s.height, s.length, s.sharp1)
                         : m_Grid.InitGrid(stock[0], stock[1], stock[2], stock[3], stock[4], stock[5], resolution,
                                           sampleDistance, CORVACAMObjGrid::StockDisc, s.wide, s.height, s.sharp1);
    if (grid != 0)
        return -1;

    // Z-Height keeps the fixed range of the stock. The other two rescale to their values when
    // drawn, so the maximum given here is just a starting value. Tool Load carries two series,
    // bottom and side.
    m_ZHeightDiagram.Init("Z-Height", 1, 1000, stock[4], stock[5], 0);
    m_RemovalDiagram.Init("Material Removal", 1, 1000, 0.0f, 1.0f, 1);
    m_ToolLoadDiagram.Init("Tool Load", 2, 1000, 0.0f, 0.15f, 1);

    // A log that is already open is kept when the set-up runs again, so its header is not
    // repeated. Failing to open one is reported, and the job goes on.
    if (!m_bLogOpen) {
        m_pLogFile = OpenReplayLog(GetLogPath());
        if (m_pLogFile) {
            m_bLogOpen = 1;
            std::fprintf(m_pLogFile, "%s\n%s\n", LogHeader, std::string(LogRuleLength, '-').c_str());
            std::fflush(m_pLogFile);
        } else if (m_pMonitor) {
            m_pMonitor->LogFormat("Replay log %s not written: it cannot be created or is no replay log\n",
                                  GetLogPath().c_str());
        }
    }

    // Unlike the log, the entry file is required: without it the set-up fails.
    if (m_EntryFile.Open(GetEntryFilePath()) != 0) {
        orvena::platform::Ui().Message(
            orvena::cam::CamText(orvena::cam::IDS_CAM_INI_BIN_FAILED, "Ini bin-file failed!"));
        return -1;
    }
    return 0;
}

void CCAMObj3AxMilling::UpdateStatus()
{
    orvena::platform::Status().SetText(1, Format("%.2f / %.2f / %.2f", m_fToolPos[0], m_fToolPos[1], m_fToolPos[2]));
    orvena::platform::Status().SetText(2, Format("%d of %d", m_nCurrentPoint, m_nTotalPoints));
}

// Expects the counter to be raised for the point already. An empty line writes nothing yet marks
// the point as logged. The flush after each line keeps the file level with the simulation.
void CCAMObj3AxMilling::WriteLogLine(const std::string& line)
{
    // The log keeps the number of the last point written, so that a point
    // simulated again after a step back or a jump is not logged twice.
    if (!LogWanted())
        return;
    std::fputs(line.c_str(), m_pLogFile);
    std::fflush(m_pLogFile);
    m_nLastLoggedPoint = m_nCurrentPoint;
}

void CCAMObj3AxMilling::FeedDiagrams(float removal, float loadBottom, float loadSide, bool honourFlags)
{
    const int point = m_nCurrentPoint;
    if (!honourFlags || m_nZHeightFlag == 1)
        m_ZHeightDiagram.AddValue(m_fToolPos[2], point);
    if (!honourFlags || m_nRemovalFlag == 1)
        m_RemovalDiagram.AddValue(removal, point);
    if (!honourFlags || m_nToolLoadFlag == 1)
        m_ToolLoadDiagram.AddValues(loadBottom, loadSide, point);
}

std::string CCAMObj3AxMilling::MoveLogText(float removal, float loadBottom, float loadSide, int axes) const
{
    const int width = axes == 3 ? 4 : 5;
    // Records lie end to end, one per point, and points count from 1: in a 3-axis job point 3
    // starts at (3 - 1) * 4 = 8 and needs 12 entries. A point without a full record gives an empty
    // text.
    const size_t at = static_cast<size_t>(m_nCurrentPoint - 1) * width;
    if (m_nCurrentPoint < 1 || at + width > m_vMoveRecords.size())
        return {};
    // For example, the 3-axis record 1, 120, -35, 400 with the figures 0.25, 0.5 and 0 gives
    // "ZM120,-35,400 | 0.25000, 0.50000, 0.00000".
    const int16_t* r = m_vMoveRecords.data() + at;
    // "ZP%d,%d,%d | %.5f, %.5f, %.5f\n" (4-axis "KP" with the angle too),
    // written with to_chars: the replay formats one line per path point.
    char text[160];
    char* p = text;
    char* const end = text + sizeof text;
    *p++ = axes == 3 ? 'Z' : 'K';
    *p++ = r[0] == 1 ? 'M' : 'P';
    for (int k = 1; k < width; ++k) {
        if (k > 1)
            *p++ = ',';
        p = std::to_chars(p, end, r[k]).ptr;
    }
    const float figures[3] = {removal, loadBottom, loadSide};
    for (int k = 0; k < 3; ++k) {
        *p++ = k == 0 ? ' ' : ',';
        if (k == 0)
            *p++ = '|';
        *p++ = ' ';
        p = std::to_chars(p, end, static_cast<double>(figures[k]), std::chars_format::fixed, 5).ptr;
    }
    *p++ = '\n';
    return std::string(text, p);
}

bool CCAMObj3AxMilling::LogWanted() const { return m_bLogOpen && m_pLogFile && m_nLastLoggedPoint < m_nCurrentPoint; }

int CCAMObj3AxMilling::StepForward() { return StepForwardAs(3, false); }

int CCAMObj3AxMilling::StepForwardAs(int axes, bool honourFlags)
{
    float removal = 0.0f, loadBottom = 0.0f, loadSide = 0.0f;
    // A virtual call, so the 4-axis move runs here for that class. It has to come first, because
    // everything below uses the raised counter; when it fails, status, diagrams and log stay
    // untouched.
    const int result = AdvanceOnePoint(removal, loadBottom, loadSide);
    if (result != 0)
        return result;
    if (m_nStepInterval > 0 && m_nCurrentPoint % m_nStepInterval == 0)
        UpdateStatus();
    FeedDiagrams(removal, loadBottom, loadSide, honourFlags);
    // Asked before the text is built, so points simulated again cost no formatting.
    if (LogWanted())
        WriteLogLine(MoveLogText(removal, loadBottom, loadSide, axes));
    return 0;
}

const CORVAPt* CCAMObj3AxMilling::NextPathPoint()
{
    if (m_nCurrentPoint >= m_nTotalPoints || m_vSections.empty())
        return nullptr;
    // A loop, because a section may be empty: with sizes 5, 0 and 3, fetching the sixth point
    // passes two section ends and calls TurnStock twice. The turn waits until a further point is
    // wanted, so the stock is not turned after the last section.
    while (m_nPointInSection >= m_vSections[m_nCurrentSection]->GetNumPoints()) {
        if (m_nCurrentSection + 1 >= static_cast<int>(m_vSections.size()))
            return nullptr;
        TurnStock();
        ++m_nCurrentSection;
        m_nPointInSection = 0;
    }
    const CORVAPt& p = m_vSections[m_nCurrentSection]->m_vPoints[m_nPointInSection];
    m_fToolPos[0] = p.x;
    m_fToolPos[1] = p.y;
    m_fToolPos[2] = p.z;
    return &p;
}

// Raises the path counter and the section counter together; NextPathPoint relies on the two
// staying in step.
void CCAMObj3AxMilling::PointAdvanced(float removal, float loadBottom, float loadSide)
{
    m_fLastFigures[0] = removal;
    m_fLastFigures[1] = loadBottom;
    m_fLastFigures[2] = loadSide;
    ++m_nCurrentPoint;
    ++m_nPointInSection;
}

int CCAMObj3AxMilling::AdvanceOnePoint(float& removal, float& loadBottom, float& loadSide)
{
    removal = loadBottom = loadSide = 0.0f;
    const CORVAPt* p = NextPathPoint();
    if (!p)
        return -1;
    m_Grid.MoveTo3Axis(m_fToolPos, p->nx, p->tag, p->ny, removal, loadBottom, loadSide);
    PointAdvanced(removal, loadBottom, loadSide);
    return 0;
}

void CCAMObj3AxMilling::Draw(int colouring, int cutterWireframe)
{
    DrawTurned(static_cast<float>(m_nTurnAngle), colouring, cutterWireframe);
}

void CCAMObj3AxMilling::DrawTurned(float stockAngle, int colouring, int cutterWireframe)
{
    // Remembered so that depth testing ends up as the caller had it; lighting and colour material
    // are simply switched off at the end.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    // Chosen before GL_COLOR_MATERIAL is enabled, because enabling it at once applies the current
    // colour to the material parameter selected.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPushMatrix();
    glRotatef(stockAngle, 1.0f, 0.0f, 0.0f);
    glColor3f(0.75f, 0.75f, 0.75f);
    switch (m_nDrawMode) {
    case 0:
        m_Grid.DrawStockSurface(colouring);
        break;
    case 1:
        m_Grid.DrawNeedlesXY(1);
        break;
    case 2:
        m_Grid.DrawNeedlesYZ(1);
        break;
    case 3:
        m_Grid.DrawNeedlesZX(1);
        break;
    case 4:
        m_Grid.DrawNeedlesXY(1);
        m_Grid.DrawNeedlesYZ(1);
        m_Grid.DrawNeedlesZX(1);
        break;
    default:
        break;
    }
    // The turn applies to the stock alone; the tool is drawn in unturned coordinates.
    glPopMatrix();
    if (m_nDrawMode == 0) {
        if (cutterWireframe)
            m_Grid.DrawToolOutline(m_Grid.m_fCutterLength);
        else
            m_Grid.DrawTool(m_Grid.m_fCutterLength);
    }
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    if (m_nDrawMode >= 1 && m_nDrawMode <= 4)
        m_Grid.DrawCutter();
    DrawDiagrams();
    if (!depth)
        glDisable(GL_DEPTH_TEST);
}

// The 3-axis mesh stays as the grid builds it; the 4-axis class turns it in its override.
void CCAMObj3AxMilling::TransformResult(CObjTriMesh& mesh) { (void)mesh; }

void CCAMObj3AxMilling::TurnStock() { m_Grid.TurnStock(); }

void CCAMObj3AxMilling::SetTool(const float position[3], float toolRadius)
{
    m_Grid.SetTool3Axis(position, toolRadius);
}

CObjTriMesh* CCAMObj3AxMilling::CreateMilledMesh()
{
    if (!m_pDoc)
        return nullptr;
    CObjTriMesh* mesh = new CObjTriMesh;
    if (m_Grid.CreateStockMesh(*mesh) != 0) {
        delete mesh;
        return nullptr;
    }
    // Done before AddObject, so the document receives the mesh in its final position.
    TransformResult(*mesh);
    m_pDoc->AddObject(nullptr, mesh, 1);
    mesh->SetName(m_strName);
    mesh->SetStatus("Milled");
    mesh->SetDisplayMode(6);
    mesh->SetColor(0xC0C0C0u);
    return mesh;
}

// ---- 4-axis -----------------------------------------------------------------------

CCAMObj4AxMilling::CCAMObj4AxMilling() {}

CCAMObj4AxMilling::~CCAMObj4AxMilling() {}

int CCAMObj4AxMilling::StepForward() { return StepForwardAs(4, true); }

int CCAMObj4AxMilling::AdvanceOnePoint(float& removal, float& loadBottom, float& loadSide)
{
    removal = loadBottom = loadSide = 0.0f;
    const CORVAPt* p = NextPathPoint();
    if (!p)
        return -1;
    // The angle is absolute, not added to the previous one. It is kept in a member because drawing
    // and mesh export turn the stock by it as well.
    m_fCurrentAngle = p->nz;
    m_Grid.MoveTo4Axis(m_fToolPos, m_fCurrentAngle, p->nx, p->tag, p->ny, removal, loadBottom, loadSide);
    PointAdvanced(removal, loadBottom, loadSide);
    return 0;
}

void CCAMObj4AxMilling::Draw(int colouring, int cutterWireframe)
{
    DrawTurned(m_fCurrentAngle, colouring, cutterWireframe);
}

void CCAMObj4AxMilling::TransformResult(CObjTriMesh& mesh)
{
    // Turns the mesh in place about X by the current angle, as Draw does for the display. Read by
    // rows, the matrix sends +y to +z at 90 degrees.
    const double a = static_cast<double>(m_fCurrentAngle) * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float rotation[9] = {1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c};
    const float translation[3] = {0.0f, 0.0f, 0.0f};
    CORVAMeshFunc func;
    func.TransformCopyParallel(mesh, mesh, rotation, translation);
}

// Does nothing, so passing a section end in NextPathPoint leaves the stock as it is; in this class
// each point brings its own angle.
void CCAMObj4AxMilling::TurnStock() {}

void CCAMObj4AxMilling::SetTool(const float position[3], float toolRadius)
{
    m_Grid.SetTool4Axis(position, toolRadius);
}
