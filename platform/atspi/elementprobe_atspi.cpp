/*
 * Finds the accessible elements under a screen point through asynchronous D-Bus calls to the
 * AT-SPI bus and reports their rectangles in order of descent. A request is a chain of replies:
 * the bus address if there is no connection yet, the registry's applications, their frames and
 * extents, then a walk down from the frame that best fits the client rectangle. Partial lists are
 * emitted with false as the walk finds rectangles, and finish() emits the last list with true. A
 * generation counter ties replies to their request, so those of an ended or replaced one are
 * dropped.
 */
#include "platform/elementprobe.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace
{

// An object on the bus is identified by service and path together. AT-SPI answers with the null
// path where there is no object, so that counts as null just like an empty service.
struct AccessibleRef {
    QString service;
    QDBusObjectPath path;
    bool isNull() const { return service.isEmpty() || path.path() == QLatin1String("/org/a11y/atspi/null"); }
    bool operator==(const AccessibleRef &o) const { return service == o.service && path == o.path; }
};

struct Extents {
    int x = 0, y = 0, width = 0, height = 0;
};

// The order and types of the fields are the wire format, a structure of string and object path.
// Both operators must keep to it, or replies no longer demarshal.
QDBusArgument &operator<<(QDBusArgument &a, const AccessibleRef &r)
{
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, AccessibleRef &r)
{
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}
// Four 32-bit integers in the order x, y, width, height, as GetExtents returns them.
QDBusArgument &operator<<(QDBusArgument &a, const Extents &e)
{
    a.beginStructure();
    a << e.x << e.y << e.width << e.height;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, Extents &e)
{
    a.beginStructure();
    a >> e.x >> e.y >> e.width >> e.height;
    a.endStructure();
    return a;
}

} // namespace

// The declarations specialise a Qt template, so they stand outside the unnamed namespace and
// before the first use of the types in a reply.
Q_DECLARE_METATYPE(AccessibleRef)
Q_DECLARE_METATYPE(QList<AccessibleRef>)
Q_DECLARE_METATYPE(Extents)

namespace
{
const QString AccessibleIface = QStringLiteral("org.a11y.atspi.Accessible");
const QString ComponentIface = QStringLiteral("org.a11y.atspi.Component");
// Unsigned on purpose: the type decides the D-Bus signature, and the interface expects a uint32
// here.
constexpr uint ScreenCoordinates = 0;
// Bounds the walk when elements name each other in a circle.
constexpr int MaxDepth = 16;
// Qt's process-wide name for the connection, not a name on the bus.
const QString BusName = QStringLiteral("snipora-a11y");
} // namespace

// Runs one request at a time; a new one takes over the state of the last. Call watchers are its
// children, so no reply handler outlives it.
class ElementProbePrivate : public QObject
{
public:
    explicit ElementProbePrivate(ElementProbe *q) : q(q)
    {
        qDBusRegisterMetaType<AccessibleRef>();
        qDBusRegisterMetaType<QList<AccessibleRef>>();
        qDBusRegisterMetaType<Extents>();
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, [this] { finish(); });
    }
    ~ElementProbePrivate() override
    {
        if (connected) QDBusConnection::disconnectFromBus(BusName);
    }

    void start(int requestId, QPoint p, const QRect &c, int timeoutMs)
    {
        // Drops the replies still under way for the previous request, which gets no final signal.
        ++generation;
        id = requestId;
        point = p;
        client = c;
        found.clear();
        frames.clear();
        outstanding = 0;
        active = true;
        // Has to run before the first call, which takes its timeout from the time remaining.
        deadline.start(timeoutMs);
        if (connected)
            listApplications();
        else
            askBusAddress();
    }

    // Ends the request silently, without a final elementsFound. The bus connection stays open for
    // the next one.
    void stop()
    {
        ++generation;
        active = false;
        deadline.stop();
    }

private:
    // Calls method on ref; onReply runs only while this request is still the current one.
    template <typename Handler>
    void call(const QDBusConnection &bus, const QString &service, const QString &path, const QString &iface,
              const QString &method, const QVariantList &args, Handler onReply)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, iface, method);
        message.setArguments(args);
        // The calls share one deadline: with 300 ms allowed and 120 used, this call gets 180. The
        // minimum of 1 matters because -1, the value of a stopped timer, would select D-Bus's
        // default timeout.
        const int remaining = qMax(1, deadline.remainingTime());
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, remaining), this);
        const int gen = generation;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, gen, onReply](QDBusPendingCallWatcher *w) {
                    w->deleteLater();
                    if (gen != generation || !active) return;
                    onReply(*w);
                });
    }

    QDBusConnection a11yBus() const { return QDBusConnection(BusName); }

    // Accessibility has a bus of its own, whose address the session bus hands out. A failure at
    // any stage here ends the request with an empty list.
    void askBusAddress()
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected()) return finish();
        call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"), {},
             [this](QDBusPendingCallWatcher &w) {
                 QDBusPendingReply<QString> reply = w;
                 if (reply.isError() || reply.value().isEmpty()) return finish();
                 connected = QDBusConnection::connectToBus(reply.value(), BusName).isConnected();
                 if (!connected) {
                     // Qt keeps even a failed connection under its name, so it is removed to let
                     // the next request connect anew.
                     QDBusConnection::disconnectFromBus(BusName);
                     return finish();
                 }
                 listApplications();
             });
    }

    void listApplications()
    {
        call(a11yBus(), QStringLiteral("org.a11y.atspi.Registry"),
             QStringLiteral("/org/a11y/atspi/accessible/root"), AccessibleIface,
             QStringLiteral("GetChildren"), {}, [this](QDBusPendingCallWatcher &w) {
                 QDBusPendingReply<QList<AccessibleRef>> reply = w;
                 if (reply.isError()) return finish();
                 for (const AccessibleRef &app : reply.value())
                     listFrames(app);
                 // With no usable application nothing is outstanding, so no later reply would move
                 // the request on.
                 if (outstanding == 0) return finish();
             });
    }

    void listFrames(const AccessibleRef &app)
    {
        if (app.isNull()) return;
        ++outstanding;
        call(a11yBus(), app.service, app.path.path(), AccessibleIface, QStringLiteral("GetChildren"), {},
             [this](QDBusPendingCallWatcher &w) {
                 QDBusPendingReply<QList<AccessibleRef>> reply = w;
                 if (!reply.isError())
                     for (const AccessibleRef &frame : reply.value())
                         measureFrame(frame);
                 // Comes after the frames are counted: an application with two frames goes from 1
                 // to 3, then to 2. Counting down first could reach zero before any frame was
                 // measured. A failed call counts down too.
                 frameAnswered();
             });
    }

    void measureFrame(const AccessibleRef &frame)
    {
        if (frame.isNull()) return;
        ++outstanding;
        call(a11yBus(), frame.service, frame.path.path(), ComponentIface, QStringLiteral("GetExtents"),
             {ScreenCoordinates}, [this, frame](QDBusPendingCallWatcher &w) {
                 QDBusPendingReply<Extents> reply = w;
                 if (!reply.isError()) {
                     const Extents e = reply.value();
                     const QRect r(e.x, e.y, e.width, e.height);
                     if (r.contains(point)) frames.append({frame, r});
                 }
                 frameAnswered();
             });
    }

    void frameAnswered()
    {
        if (--outstanding > 0) return;
        // The application's top-level that best covers the hovered window's inside.
        const AccessibleRef *best = nullptr;
        // The score is twice the overlap less the frame's area, so at least half of the frame must
        // lie in the client. For a client of 800 x 600, a surrounding frame of 820 x 640 scores
        // 960000 - 524800 = 435200, while one of 1920 x 1080 scores -1113600 and is passed over.
        qint64 bestScore = -1;
        for (const auto &f : qAsConst(frames)) {
            const QRect common = f.second & client;
            const qint64 score =
                qint64(common.width()) * common.height() * 2 - qint64(f.second.width()) * f.second.height();
            if (!common.isEmpty() && score > bestScore) {
                bestScore = score;
                best = &f.first;
            }
        }
        if (!best) return finish();
        // best points into frames, so comparing addresses finds its rectangle; the list must not
        // change before that.
        frameRect = QRect();
        for (const auto &f : qAsConst(frames))
            if (&f.first == best) frameRect = f.second;
        descend(*best, 0);
    }

    // Each level takes two calls, one for the child at the point and one for its extents, and then
    // recurses from the reply.
    void descend(const AccessibleRef &parent, int depth)
    {
        if (depth >= MaxDepth) return finish();
        call(a11yBus(), parent.service, parent.path.path(), ComponentIface,
             QStringLiteral("GetAccessibleAtPoint"), {point.x(), point.y(), ScreenCoordinates},
             [this, parent, depth](QDBusPendingCallWatcher &w) {
                 QDBusPendingReply<AccessibleRef> reply = w;
                 // An element that returns itself has nothing deeper at the point.
                 if (reply.isError() || reply.value().isNull() || reply.value() == parent) return finish();
                 const AccessibleRef child = reply.value();
                 call(a11yBus(), child.service, child.path.path(), ComponentIface,
                      QStringLiteral("GetExtents"), {ScreenCoordinates},
                      [this, child, depth](QDBusPendingCallWatcher &w2) {
                          QDBusPendingReply<Extents> extents = w2;
                          if (extents.isError()) return finish();
                          const Extents e = extents.value();
                          const QRect r(e.x, e.y, e.width, e.height);
                          // Containers the size of their parent add no step.
                          if (r.isValid() && r.contains(point) && r != frameRect &&
                              (found.isEmpty() || found.last() != r)) {
                              // Only the list skips unsuitable rectangles; the walk goes on
                              // through them, and they count towards the depth.
                              found.append(r);
                              emit q->elementsFound(id, found, false);
                          }
                          descend(child, depth + 1);
                      });
             });
    }

    // Can be reached from the deadline and from a reply; active lets only the first emit. The
    // state is closed before the signal, so a slot may start a new request from it.
    void finish()
    {
        if (!active) return;
        active = false;
        deadline.stop();
        ++generation;
        emit q->elementsFound(id, found, true);
    }

    ElementProbe *q;
    QTimer deadline;
    // Outlives a request, so later ones skip the address lookup.
    bool connected = false;
    bool active = false;
    int generation = 0;
    int id = 0;
    // Application and frame calls not yet answered; the best frame is chosen when it reaches zero.
    int outstanding = 0;
    QPoint point;
    QRect client;
    QRect frameRect;
    QVector<QRect> found;
    QVector<QPair<AccessibleRef, QRect>> frames;
};

ElementProbe::ElementProbe(QObject *parent) : QObject(parent), d(new ElementProbePrivate(this)) {}

ElementProbe::~ElementProbe()
{
    // The private object has no QObject parent, so it is deleted by hand.
    delete d;
}

// The point and rectangle are compared with AT-SPI screen extents unscaled, so they must be in the
// same native pixels.
void ElementProbe::request(int requestId, QPoint nativePoint, const QRect &nativeClient, int timeoutMs)
{
    d->start(requestId, nativePoint, nativeClient, timeoutMs);
}

void ElementProbe::cancel()
{
    d->stop();
}
