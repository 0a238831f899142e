/*
 * Holds the order and the colours of the boards in two stateless functions; the caller keeps the
 * current board.
 */
#include "capture/board.h"

#include <QColor>
#include <QPainter>

Board nextBoard(Board board)
{
    switch (board) {
    case Board::Screen:
        return Board::White;
    case Board::White:
        return Board::Green;
    case Board::Green:
        break;
    }
    // Green wraps round to here, as would a value outside the enum.
    return Board::Screen;
}

bool paintBoard(QPainter &p, const QRect &r, Board board)
{
    switch (board) {
    case Board::White:
        p.fillRect(r, Qt::white);
        return true;
    case Board::Green:
        p.fillRect(r, QColor(QStringLiteral("#006650")));
        return true;
    case Board::Screen:
        break;
    }
    return false;
}
