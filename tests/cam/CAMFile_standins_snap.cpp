// Stand-ins for the snapshot and replay slots until their own bodies land in
// the cam library; the reader and entry-file tests step forward only.
#include "cam/CCAMObj3AxMilling.h"

int CCAMObj3AxMilling::StepBackward() { return -1; }

int CCAMObj3AxMilling::FastBackward() { return -1; }

int CCAMObj4AxMilling::StepBackward() { return -1; }

int CCAMObj4AxMilling::FastBackward() { return -1; }
