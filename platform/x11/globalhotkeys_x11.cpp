/*
 * Turns a virtual-key code and modifier flags into key grabs on the X root window and posts a
 * HotkeyEvent to the owning widget when one of them is pressed; on Wayland, registering and
 * unregistering go to WaylandPlatform instead. Registration maps the code to a keysym, the keysym
 * to a keycode, and hands keycode and X modifier mask to one process-wide registry, which grabs
 * the combination once per lock-key state. The registry is also the native event filter, so the
 * list filled on registration is the one searched on a key press. The availability query uses the
 * same mapping, then tries a grab and gives it straight back.
 */
#include "platform/globalhotkeys.h"

#include "platform/hotkeyevent.h"
#include "platform/hotkeyparse.h"
#include "platform/session.h"
#include "platform/wayland/waylandplatform.h"
#include "platform/x11/keysyms.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <QX11Info>

#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace
{

// The state bits that take part in matching. An event's state also carries Caps Lock, NumLock and
// mouse button bits; masking them off lets Ctrl+A with NumLock on match a grab stored as Ctrl+A.
constexpr uint16_t kHotkeyModifierMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// One registered combination. The modifiers are stored without lock bits, as the event filter and
// the duplicate checks compare them.
struct KeyGrab {
    const QWidget *ownerKey; // identity, still valid for matching after the owner is gone
    QPointer<QWidget> owner;
    int id;
    xcb_keycode_t keycode;
    uint16_t modifiers;
    QVector<uint16_t> lockVariants; // as grabbed, so the same set is released
};

// Flags other than these four are dropped. Control with Alt gives 4 | 8 = 12; Alt is taken as Mod1
// and Win as Mod4 without asking the server's modifier map.
uint16_t xModifiers(unsigned modifiers)
{
    uint16_t mask = 0;
    if (modifiers & MOD_SHIFT) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_CONTROL) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_ALT) mask |= XCB_MOD_MASK_1;
    if (modifiers & MOD_WIN) mask |= XCB_MOD_MASK_4;
    return mask;
}

// Read afresh each time so a layout switched after start-up is honoured.
xcb_keycode_t keycodeForKeysym(xcb_connection_t *connection, quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Inclusive range: the usual 8 to 255 gives 248, which still fits the request's uint8_t.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
    if (!reply) return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKeycode = reply->keysyms_per_keycode;
    // Zero can stand for "not found" because X keycodes start at 8.
    xcb_keycode_t found = 0;
    // Prefer a key that gives the keysym unshifted.
    for (int column = 0; column < perKeycode && !found; ++column) {
        for (int i = 0; i < count; ++i) {
            // One row per keycode: with 7 keysyms per keycode, row 2, column 1 is syms[15]. The
            // outer loop runs over columns, so column 0 of all keys is tried before a shifted
            // column of an earlier key.
            if (syms[i * perKeycode + column] == keysym) {
                found = xcb_keycode_t(setup->min_keycode + i);
                break;
            }
        }
    }
    std::free(reply);
    return found;
}

// NumLock is whichever ModN holds the Num_Lock key (Mod2 on most setups).
uint16_t numLockMask(xcb_connection_t *connection)
{
    const xcb_keycode_t numLock = keycodeForKeysym(connection, XK_Num_Lock);
    if (!numLock) return 0;
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply) return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    uint16_t mask = 0;
    // The rows are Shift, Lock, Control, Mod1 to Mod5, so a hit in row 4 gives 1 << 4 = 16, which
    // is Mod2.
    for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            if (codes[modifier * perModifier + k] == numLock) {
                mask = uint16_t(1u << modifier);
                break;
            }
        }
    }
    std::free(reply);
    // A NumLock sharing a modifier with hotkeys or Caps Lock counts as none; its variant would
    // otherwise be a different hotkey or a repeat of the Caps Lock one.
    return (mask & (kHotkeyModifierMask | XCB_MOD_MASK_LOCK)) ? 0 : mask;
}

// X matches a grab's modifiers exactly, so a single grab would go quiet as soon as Caps Lock or
// NumLock is on. With NumLock on Mod2 the variants are 0, 2, 16 and 18; without a usable NumLock,
// 0 and 2.
QVector<uint16_t> lockVariants(xcb_connection_t *connection)
{
    QVector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (const uint16_t numLock = numLockMask(connection))
        variants << numLock << uint16_t(numLock | XCB_MOD_MASK_LOCK);
    return variants;
}

// Keeps the list of grabs in step with the server: an entry is added after all its variants were
// granted and removed together with their release.
class HotkeyRegistry : public QAbstractNativeEventFilter
{
public:
    bool add(QWidget *owner, int id, xcb_keycode_t keycode, uint16_t modifiers)
    {
        // The server lets one client grab the same combination twice without an error, so a
        // duplicate within this process has to be refused here, whichever widget holds it.
        for (const KeyGrab &grab : grabs) {
            if (grab.keycode == keycode && grab.modifiers == modifiers) return false;
        }
        const QVector<uint16_t> variants = lockVariants(QX11Info::connection());
        if (!grabKey(keycode, modifiers, variants)) return false;
        grabs.append({owner, owner, id, keycode, modifiers, variants});
        // Installed with the first successful grab and left in place when the list becomes empty
        // again; the filter then simply finds no match.
        if (!filterInstalled) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            filterInstalled = true;
        }
        if (!ownerWatches.contains(owner)) {
            // The captured pointer serves as a key and is not dereferenced, since the widget is
            // already being destroyed. Dropping the watch entry lets a later widget at the same
            // address get a watch of its own.
            ownerWatches.insert(owner, QObject::connect(owner, &QObject::destroyed, [this, owner] {
                                    ownerWatches.remove(owner);
                                    removeOwner(owner);
                                }));
        }
        return true;
    }

    bool holds(xcb_keycode_t keycode, uint16_t modifiers) const
    {
        for (const KeyGrab &grab : grabs)
            if (grab.keycode == keycode && grab.modifiers == modifiers) return true;
        return false;
    }

    // Grabs and at once releases the combination: false when another client holds it.
    static bool canGrab(xcb_keycode_t keycode, uint16_t modifiers)
    {
        const QVector<uint16_t> variants = lockVariants(QX11Info::connection());
        if (!grabKey(keycode, modifiers, variants)) return false;
        ungrabKey(keycode, modifiers, variants);
        return true;
    }

    // Does nothing when there is no such grab. The owner's watch stays, and add() reuses it.
    void remove(const QWidget *owner, int id)
    {
        releaseWhere([&](const KeyGrab &grab) { return grab.ownerKey == owner && grab.id == id; });
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client with SendEvent; it is stripped before
        // the type is compared.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        // The grabs are on the root window, so their events name it. Key presses addressed to a
        // widget's window pass on to Qt.
        if (key->event != QX11Info::appRootWindow()) return false;
        const uint16_t modifiers = key->state & kHotkeyModifierMask;
        for (const KeyGrab &grab : grabs) {
            if (grab.keycode == key->detail && grab.modifiers == modifiers) {
                // Posted rather than sent: the receiver may register or remove hotkeys, which
                // would change the list while this loop is walking it.
                if (grab.owner) QCoreApplication::postEvent(grab.owner, new HotkeyEvent(grab.id));
                return true;
            }
        }
        return false;
    }

private:
    void removeOwner(const QWidget *owner)
    {
        releaseWhere([&](const KeyGrab &grab) { return grab.ownerKey == owner; });
    }

    template <typename Match> void releaseWhere(Match match)
    {
        // Backwards, so that removing an entry does not shift those still to be visited.
        for (int i = grabs.size() - 1; i >= 0; --i) {
            if (match(grabs[i])) {
                ungrabKey(grabs[i].keycode, grabs[i].modifiers, grabs[i].lockVariants);
                grabs.removeAt(i);
            }
        }
    }

    // Checked requests: a combination held by another client answers BadAccess,
    // which then comes back here instead of to Qt's error output.
    static bool grabKey(xcb_keycode_t keycode, uint16_t modifiers, const QVector<uint16_t> &variants)
    {
        xcb_connection_t *connection = QX11Info::connection();
        const xcb_window_t root = QX11Info::appRootWindow();
        QVector<xcb_void_cookie_t> cookies;
        for (uint16_t variant : variants) {
            cookies << xcb_grab_key_checked(connection, 0, root, modifiers | variant, keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        }
        bool ok = true;
        // All grabs are sent before the first answer is awaited, and the loop goes on after a
        // refusal so that each error is collected and freed.
        for (const xcb_void_cookie_t &cookie : cookies) {
            if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
                ok = false;
                std::free(error);
            }
        }
        if (!ok) ungrabKey(keycode, modifiers, variants); // releases only the variants this client got
        return ok;
    }

    static void ungrabKey(xcb_keycode_t keycode, uint16_t modifiers, const QVector<uint16_t> &variants)
    {
        xcb_connection_t *connection = QX11Info::connection();
        if (!connection) return;
        for (uint16_t variant : variants)
            xcb_ungrab_key(connection, keycode, QX11Info::appRootWindow(), modifiers | variant);
        // Ungrabbing has no reply to wait for, so without the flush the requests could linger in
        // the output buffer and keep the keys taken.
        xcb_flush(connection);
    }

    QVector<KeyGrab> grabs;
    QHash<const QWidget *, QMetaObject::Connection> ownerWatches;
    bool filterInstalled = false;
};

HotkeyRegistry &registry()
{
    static HotkeyRegistry instance;
    return instance;
}

} // namespace

// The key is resolved before the old registration is touched, so an unknown key leaves that one
// working. The old grab must go before the new one is added, or registering the same combination
// again would be refused as a duplicate; if the new grab then fails, the id is left without a
// hotkey. The description is used on Wayland alone.
bool GlobalHotkeys::registerHotkey(QWidget *owner, int id, unsigned modifiers, unsigned virtualKey,
                                   const QString &description)
{
    if (Session::isWayland())
        return WaylandPlatform::registerHotkey(owner, id, modifiers, virtualKey, description);
    if (!owner || !QX11Info::isPlatformX11() || !QX11Info::connection()) return false;
    const quint32 keysym = keysymForVirtualKey(virtualKey);
    if (!keysym) return false;
    const xcb_keycode_t keycode = keycodeForKeysym(QX11Info::connection(), keysym);
    if (!keycode) return false;
    registry().remove(owner, id); // a new registration of an id replaces the old one
    return registry().add(owner, id, keycode, xModifiers(modifiers));
}

void GlobalHotkeys::unregisterHotkey(QWidget *owner, int id)
{
    if (Session::isWayland()) {
        WaylandPlatform::unregisterHotkey(owner, id);
        return;
    }
    if (!QX11Info::isPlatformX11()) return;
    registry().remove(owner, id);
}

// The answer holds for the moment of asking: the trial grab is released again, so another client
// can still take the combination before it is registered.
GlobalHotkeys::Availability GlobalHotkeys::availability(unsigned modifiers, unsigned virtualKey)
{
    if (Session::isWayland()) return Availability::Unknown;
    if (!QX11Info::isPlatformX11() || !QX11Info::connection()) return Availability::Unknown;
    const quint32 keysym = keysymForVirtualKey(virtualKey);
    if (!keysym) return Availability::NoSuchKey;
    const xcb_keycode_t keycode = keycodeForKeysym(QX11Info::connection(), keysym);
    if (!keycode) return Availability::NoSuchKey;
    const uint16_t mask = xModifiers(modifiers);
    // One of ours: grabbing it again and letting go would drop our own registration.
    if (registry().holds(keycode, mask)) return Availability::Available;
    return HotkeyRegistry::canGrab(keycode, mask) ? Availability::Available : Availability::HeldElsewhere;
}
