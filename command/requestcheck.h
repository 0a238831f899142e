#pragma once

#include "command/commandline.h"

#include <QString>

// The checks of a request's files that need no instance: a picture path that can be written, a
// file to pin that is an image. Relative names are made absolute against the request's folder
// (which must then be absolute). The command runs them before it sends the request and the
// instance again on what it receives, so both refuse the same. Empty when all is well.
QString checkRequestFiles(CaptureRequest *request);
