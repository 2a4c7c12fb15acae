#pragma once
// The time from the start of the process to its first frame that shows the
// document, written once to the log file ("First frame: %.3f sec.") so that
// start-up can be measured from outside.

class CORVAMonitor;

namespace orvena::app {

// Call at the end of a view's paint with the number of objects drawn. The
// first call with objects waits for the frame to be finished and logs.
void LogFirstFrame(CORVAMonitor* monitor, int objects);

}   // namespace orvena::app
