#pragma once
// Parameter dialogs of the edit commands as Qt-free requests: "Add Noise"
// (a distance in mm, the axes it moves and "Keep old data") and "Flip" (the
// coordinates to negate and "Keep old data"). A request becomes a DialogModel with the dialog's template and control
// ids, goes through Ui().RunDialog, and is read back only after OK; a value
// that does not parse keeps the dialog open with the kit's standard message.
//
//   AddNoiseRequest r;               // 1.0 mm, X and Y on, Z off
//   r.keepOldData = kod;
//   if (!AskAddNoise(r)) return;     // Cancel: nothing changes

#include "platform/DialogModel.h"

namespace orvena::platform {

namespace dlg {
// Add Noise: the distance and the axes it moves.
constexpr int AddNoiseTemplate = 370;
constexpr int AddNoiseKeepOldData = 1087;
constexpr int AddNoiseX = 1088;
constexpr int AddNoiseY = 1089;
constexpr int AddNoiseZ = 1090;
constexpr int AddNoiseDistance = 1137;
// Flip: "Coordinates to flip:" X, Y, Z.
constexpr int FlipCoordsTemplate = 383;
constexpr int FlipCoordsX = 1005;
constexpr int FlipCoordsY = 1006;
constexpr int FlipCoordsZ = 1007;
constexpr int FlipCoordsKeepOldData = 1087;
}   // namespace dlg

struct AddNoiseRequest {
    float distance = 1.0f;   // mm
    int axis[3] = {1, 1, 0};
    int keepOldData = 0;
};

// All clear at construction; the flip command presets Z, and keep-old-data
// from the "KOD" setting.
struct FlipCoordsRequest {
    int flip[3] = {0, 0, 0};
    int keepOldData = 0;
};

DialogModel MakeModel(const AddNoiseRequest& r);
DialogModel MakeModel(const FlipCoordsRequest& r);
void ReadModel(const DialogModel& m, AddNoiseRequest& r);
void ReadModel(const DialogModel& m, FlipCoordsRequest& r);

bool AskAddNoise(AddNoiseRequest& r);
bool AskFlipCoords(FlipCoordsRequest& r);

}   // namespace orvena::platform
