#pragma once

// The annotation tools by number.
enum class Tool {
    Select = 0,
    Pen = 1,
    Rect = 2,
    Ellipse = 3,
    Arrow = 4,
    Step = 5,
    Mosaic = 6,
    Eraser = 7,
    Text = 8,
    Polygon = 9
};
