#pragma once

#include <QRect>

class QPainter;

// The background inside a selection: the frozen screen, or a plain board to draw on.
enum class Board { Screen, White, Green };

// The next board of the select button's double click: screen, white, green, screen again.
Board nextBoard(Board board);

// Fills r with a plain board's colour and returns true; returns false for Screen, whose picture
// the caller draws.
bool paintBoard(QPainter &p, const QRect &r, Board board);
