#pragma once

// Makes the usual termination requests (a logout's SIGTERM, Ctrl+C in a terminal) end the event
// loop normally, so the single-instance guard and the global hotkeys are released on the way out.
void quitEventLoopOnTerminationRequest();
