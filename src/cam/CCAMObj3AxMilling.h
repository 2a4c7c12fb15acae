#pragma once
// The milling path objects: a 3-axis job of a ".fer" file and (derived) a
// 4-axis job of a ".fet" file with a rotary axis about X. The object drives
// the work-piece grid one path point after the other, feeds the diagrams,
// writes the replay log (".log" beside the CAM file, each point once) and
// keeps stock snapshots in the entry file (".bin") and an in-memory buffer
// for stepping backwards.
//
// Path points: x, y, z the tool position (mm, z raised by the tool radius),
// normal x the tool radius, normal y the feed ratio, normal z the rotation
// angle in degrees (4-axis), tag 1 cutting and 0 positioning. Each section
// cloud holds its side value in its object tag.
//
// User-interface thread only.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cam/CORVACAMFile.h"
#include "cam/CORVACAMObjGrid.h"
#include "cam/CORVACAMObject.h"
#include "cam/CORVACAMState.h"

class CObjPtCloud;
class CORVAPt;
class CObjTriMesh;

class CCAMObj3AxMilling : public CORVACAMObject {
public:
    // The replay log's header line; a ".log" that starts with anything else
    // belongs to someone else and is never emptied.
    static constexpr const char* LogHeader = "Command | Material Removal, ToolLoad Bottom, ToolLoad Side";
    static constexpr int LogRuleLength = 58;

    CCAMObj3AxMilling();
    // Deletes the sections, closes the replay log, writes the entry file's
    // header.
    ~CCAMObj3AxMilling() override;

    // ---- virtual slots -----------------------------------------------------------
    // 0, or the non-zero result of AdvanceOnePoint (-1 at the end of the path).
    virtual int StepForward();
    virtual int AdvanceOnePoint(float& removal, float& loadBottom, float& loadSide);
    virtual int StepBackward();
    virtual void Draw(int colouring, int cutterWireframe);
    virtual int FastBackward();
    virtual void TransformResult(CObjTriMesh& mesh);
    virtual void TurnStock();
    // A negative radius keeps the current one.
    virtual void SetTool(const float position[3], float toolRadius);

    // ---- set-up and files (CCAMObj3AxMilling.cpp) --------------------------------
    // The object owns the section from then on.
    void AddPathSection(CObjPtCloud* section);
    // Walks the path (allowances, path box), sets up the stock box, the grid,
    // the diagrams, the replay log and the entry file. 0 or -1.
    int InitSimulation();
    void UpdateStatus();
    // Writes the line of the point just simulated, once per point.
    void WriteLogLine(const std::string& line);
    // The milled stock as a new document mesh "Milled"; null when there is no
    // grid.
    CObjTriMesh* CreateMilledMesh();
    // The replay log and the entry file beside the CAM file.
    std::string GetLogPath() const;
    std::string GetEntryFilePath() const;
    int GetPathBox(float box[6]) const;

    // ---- snapshots and animation (CCAMObj3AxMilling_Replay.cpp) ------------------
    void WriteSnapshot();
    int GotoSnapshot(int target);
    void FillBuffer();
    int StepBackOnePoint();
    int AnimateStep();
    void UpdateSpeed();
    void Reset();
    void ClearChangedRegion();

    // ---- diagrams (CCAMObj3AxMilling_Diagrams.cpp) -------------------------------
    void DrawDiagrams();

    // ---- state ---------------------------------------------------------------------
    std::vector<CObjPtCloud*> m_vSections;   // owned
    CORVACAMObjGrid m_Grid;
    int32_t m_nCurrentSection = 0;
    int32_t m_nPointInSection = 0;
    int32_t m_nAnimationPhase = 0;
    int32_t m_nLastLoggedPoint = -1;
    float m_fToolPos[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nTurnAngle = 0;   // degrees
    // 0 stock surface, 1 needles along Z, 2 along X, 3 along Y, 4 all.
    int32_t m_nDrawMode = 0;
    std::vector<CORVACAMState> m_vBuffer;
    int32_t m_nBufferCapacity = 100;
    int32_t m_nBufferIndex = 0;
    std::vector<float> m_vZHeightHistory;
    std::vector<float> m_vRemovalHistory;
    std::vector<float> m_vLoadBottomHistory;
    std::vector<float> m_vLoadSideHistory;
    std::vector<int32_t> m_vHistoryLengths;
    std::FILE* m_pLogFile = nullptr;
    uint8_t m_bLogOpen = 0;
    CORVACAMFile m_EntryFile;
    int32_t m_nEntryInterval = 1000;
    int32_t m_nSpeedTimer = -1;
    int32_t m_nSpeedPoint = -1;
    // Removal, tool load bottom and side of the last AdvanceOnePoint.
    float m_fLastFigures[3] = {0.0f, 0.0f, 0.0f};

protected:
    // StepForward of a job with `axes` axes; `honourFlags` feeds only the
    // diagrams that are shown.
    int StepForwardAs(int axes, bool honourFlags);
    // The point to simulate next, with the tool position set to it (the
    // stock turned first when a section ends); null at the end of the path.
    const CORVAPt* NextPathPoint();
    // Keeps the figures and moves on past the point.
    void PointAdvanced(float removal, float loadBottom, float loadSide);
    // The figures of the point just advanced, fed to the diagrams and the log.
    void FeedDiagrams(float removal, float loadBottom, float loadSide, bool honourFlags);
    // Draw with the stock turned about X by `stockAngle` degrees.
    void DrawTurned(float stockAngle, int colouring, int cutterWireframe);
    // True when the line of the current point is still to be written.
    bool LogWanted() const;
    std::string MoveLogText(float removal, float loadBottom, float loadSide, int axes) const;
    // The path box of the cutting points: xmin, xmax, ymin, ymax, zmin, zmax.
    float m_fPathBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

class CCAMObj4AxMilling : public CCAMObj3AxMilling {
public:
    CCAMObj4AxMilling();
    ~CCAMObj4AxMilling() override;

    int StepForward() override;
    int AdvanceOnePoint(float& removal, float& loadBottom, float& loadSide) override;
    int StepBackward() override;
    void Draw(int colouring, int cutterWireframe) override;
    int FastBackward() override;
    void TransformResult(CObjTriMesh& mesh) override;
    void TurnStock() override;
    void SetTool(const float position[3], float toolRadius) override;

    float m_fCurrentAngle = 0.0f;   // degrees
};
