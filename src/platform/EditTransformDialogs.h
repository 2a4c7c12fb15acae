#pragma once
// The parameter dialog of the noise edit command as a Qt-free request: "Add
// Noise" (a distance in mm, the axes it moves and "Keep old data"). The
// request becomes a DialogModel with the dialog's template and control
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
}   // namespace dlg

struct AddNoiseRequest {
    float distance = 1.0f;   // mm
    int axis[3] = {1, 1, 0};
    int keepOldData = 0;
};

DialogModel MakeModel(const AddNoiseRequest& r);
void ReadModel(const DialogModel& m, AddNoiseRequest& r);

bool AskAddNoise(AddNoiseRequest& r);

}   // namespace orvena::platform
