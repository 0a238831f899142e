#pragma once

#include "command/commandline.h"

// Runs a parsed command in this process: checks what can be checked here, hands the request to
// the running instance (starting it when none runs), waits for the result and prints it.
// Returns the exit status (CommandStatus).
int runCommandClient(CaptureRequest request);
