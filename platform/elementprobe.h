#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QVector>

class ElementProbePrivate;

// The user-interface elements of other applications under a point, as their accessibility
// service reports them (AT-SPI on the session's accessibility bus). Never blocks: answers
// arrive as signals, and where there is no such service the request ends with nothing.
class ElementProbe : public QObject
{
    Q_OBJECT
public:
    explicit ElementProbe(QObject *parent = nullptr);
    ~ElementProbe() override;

    // Asks for the elements under nativePoint inside the top-level window whose inside is
    // nativeClient (root coordinates, device pixels). A new request replaces the previous one;
    // after timeoutMs it ends with whatever has arrived.
    void request(int requestId, QPoint nativePoint, const QRect &nativeClient, int timeoutMs);
    void cancel();

signals:
    // The elements found so far that contain the point, outermost first, the window itself
    // left out (native pixels). Sent as they arrive; complete once the search has ended.
    void elementsFound(int requestId, const QVector<QRect> &nativeRects, bool complete);

private:
    ElementProbePrivate *d;
};
