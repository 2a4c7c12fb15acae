#pragma once
// The milling player (template 389): a modeless tool dialog over the 3D view
// with eleven picture buttons that play a milling job forwards and
// backwards, step single points, jump, and finally put the milled stock into
// the document as "Milled". While it lives it is the views' interaction
// element: it draws the stock, the tool and the value diagrams, reports the
// stock box as the extent and takes the Tab and X keys. It owns the path
// object the import hands it and deletes it when its window goes.
//
// Playing runs on timer 1 (ITimers); the fast moves run as loops inside the
// button handler and poll the platform's event pump, where only a click on
// "Stop" counts and requests to close windows wait until the loop is over.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CCAMObj3AxMilling;

class CCAMSimulationDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 389;
    enum ControlId : int {
        IDC_INITIALIZE = 1411,
        IDC_STOP = 1421,
        IDC_PLAY_BACKWARD = 1420,
        IDC_PLAY = 1422,
        IDC_STEP_BACKWARD = 1428,
        IDC_SINGLE_STEP = 1426,
        IDC_FAST_BACKWARD = 1419,
        IDC_FAST_FORWARD = 1423,
        IDC_GOTO = 1425,
        IDC_OPTIONS = 1427,
        IDC_EXIT = 1424,
    };
    // A button of the row, left to right: its control id (also the string
    // id of its tooltip), its picture and the tooltip's English text.
    struct Button {
        int id;
        int bitmap;
        const char* toolTip;
    };
    static const std::array<Button, 11>& Buttons();

    enum State : int32_t {
        Stopped = 0,
        Playing = 1,
        PlayingBackward = 2,
        FastBackwardRunning = 3,
        FastForwardRunning = 4,
    };
    static constexpr int PlayTimer = 1;
    // Points per step interval while a fast move runs.
    static constexpr int FastStepInterval = 37;
    // A goto further ahead than this loads a snapshot instead of playing on.
    static constexpr int GotoPlayOnLimit = 2000;
    // Status pane 2 while the player lives: a text pane this wide (pixels).
    static constexpr int StatusPaneWidth = 100;
    // The registered window messages that ask the fast loops to repaint.
    static constexpr int RepaintMessageA = 49354;
    static constexpr int RepaintMessageB = 49390;

    // Owns `object` from here on (null is allowed: the player then only
    // shows its buttons and Exit adds nothing).
    explicit CCAMSimulationDlg(CCAMObj3AxMilling* object);
    ~CCAMSimulationDlg() override;

    // The import's player starter: a new player on the object, created and
    // shown.
    static void StartPlayer(CCAMObj3AxMilling* object);
    // Makes StartPlayer the import's starter.
    static void InstallPlayerStarter();

    // ---- dialog ----
    bool OnInitDialog() override;
    // Enter and Escape do nothing: "Exit" is the only way out.
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;

    // ---- element slots ----
    void Draw() override;
    void Reposition() override;
    // The diagrams' band along the bottom and the colour scale's labels.
    std::vector<PixelRect> GetTextAreas(int width, int height) const override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    // The end hook: empty, so Escape in the view leaves the player running.
    void Cancel() override;

    // ---- commands ----
    void OnInitialize();
    void OnStop();
    void OnPlayBackward();
    void OnPlay();
    void OnStepBackward();
    void OnSingleStep();
    void OnFastBackward();
    void OnFastForward();
    void OnGoto();
    void OnOptions();
    void OnExit();
    // Timer 1. A tick that comes while one is handled is dropped, so ticks
    // never pile up.
    void OnPlayTimer();
    void OnKey(int key);

    // One poll of the event pump during a fast move: true for a click on
    // "Stop"; a repaint request redraws the panel and the view.
    bool CheckStopClick();
    // Pane 0 "Ready", panes 1 and 2 empty.
    void ResetStatusTexts();
    void DrawOverlay();
    void DrawColorScale();

    CCAMObj3AxMilling* GetPathObject() const { return m_pObject; }
    int GetState() const { return m_nState; }
    bool IsTimerRunning() const { return m_nTimerId != 0; }

    // ---- state ----
    CCAMObj3AxMilling* m_pObject = nullptr;   // owned
    int32_t m_nState = Stopped;
    int m_nTimerId = 0;         // of ITimers, 0 while none runs
    int32_t m_nTiming = 10;     // ms
    int32_t m_nStepSize = 10;   // points per tick forwards, step interval backwards
    int32_t m_nColoring = 0;
    int32_t m_nCutterWireframe = 0;
    uint8_t m_bPathsShown = 0;
    int32_t m_nGotoTarget = -1;
    int32_t m_nZHeightDiagram = 1;
    int32_t m_nRemovalDiagram = 1;
    int32_t m_nToolLoadDiagram = 1;
    int m_nWindowWidth = 0;
    int m_nWindowHeight = 0;
    // Status pane 2 as it was before the player switched it.
    bool m_bPaneSaved = false;
    bool m_bPaneWasText = false;
    int m_nPaneWidth = 0;

private:
    // "Stop" of the buttons: from playing to stopped, timer killed; "Ready"
    // in pane 0 when `ready`.
    void StopPlaying(bool ready);
    void StartTimer();
    void KillTimer();
    void RedrawView();
    void FastForwardLoop();
    bool m_bInTick = false;
};
