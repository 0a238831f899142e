#pragma once

#include <QString>

// Clipboard text that names image files, shared by the capture overlay and pinned windows.

// A line names an image file when it contains ".png", ".jpg", ".jpeg" or ".bmp" (case-sensitive).
bool isImageFileLine(const QString &line);
// The local path named by what follows ":///" in a file address: percent-decoded, with the leading
// slash of an absolute Unix path put back ("home/a.png" gives "/home/a.png", "C:/a.png" stays).
QString fileUrlPath(const QString &afterScheme);
