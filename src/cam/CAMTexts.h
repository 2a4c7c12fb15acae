#pragma once
// String-table ids of the texts the CAM import and its options show; the
// English text stands beside each id and is what a program without a
// translator shows.

#include <string>

#include "core/CORVAApp.h"

namespace orvena::cam {

enum CamTextId : int {
    IDS_CAM_IMPORT_FAILED = 61590,      // "Import failed!"
    IDS_CAM_INI_BIN_FAILED = 61591,     // "Ini bin-file failed!"
    IDS_CAM_LOADING = 61592,            // "Loading..."
    IDS_CAM_OPTIONS = 61593,            // "CAM Options"
    IDS_CAM_PRECISION = 61594,          // "Precision:"
    IDS_CAM_PRECISION_LOW = 61595,      // "Low"
    IDS_CAM_PRECISION_MIDDLE = 61596,   // "Middle"
    IDS_CAM_PRECISION_HIGH = 61597,     // "High"
};

// The text in the program's language (the English text without an
// application object).
inline std::string CamText(int id, const char* english)
{
    const CORVAApp* app = CORVAApp::GetCurrent();
    return app ? app->GetString(id, english) : std::string(english);
}

}   // namespace orvena::cam
