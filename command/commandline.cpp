/*
 * Turns the command line into a request, a text to print or a usage error, and holds the help
 * texts. parseCommandLine deals with the global options first, then finds the command, walks the
 * remaining arguments once while checking each option against that command, and last checks the
 * positional arguments and fills in the clipboard default. Nothing is printed here and no file is
 * looked at; the caller acts on the outcome. usageError and printed build fresh results, so a
 * half-filled request is dropped when parsing stops early.
 */
#include "command/commandline.h"

#include <QRegularExpression>

// Compares field by field, so a field added to the request needs a term here, or requests that
// differ in it would count as equal.
bool CaptureRequest::operator==(const CaptureRequest &o) const
{
    return kind == o.kind && freeForm == o.freeForm && delayMs == o.delayMs && path == o.path &&
           clipboard == o.clipboard && pin == o.pin && raw == o.raw && screen == o.screen &&
           region == o.region && file == o.file && folder == o.folder && format == o.format && fps == o.fps &&
           durationMs == o.durationMs;
}

// parseCommandLine matches the first argument against these names and puts them into its error
// texts, so a change here changes what the user types. Start has no name and gives an empty
// string.
QString commandName(CommandKind kind)
{
    switch (kind) {
    case CommandKind::Gui:
        return QStringLiteral("gui");
    case CommandKind::Full:
        return QStringLiteral("full");
    case CommandKind::Screen:
        return QStringLiteral("screen");
    case CommandKind::Region:
        return QStringLiteral("region");
    case CommandKind::Pin:
        return QStringLiteral("pin");
    case CommandKind::Record:
        return QStringLiteral("record");
    case CommandKind::Resident:
        return QStringLiteral("--resident");
    case CommandKind::Start:
        break;
    }
    return QString();
}

namespace
{
// Appended to the help of full, screen and region. Its last sentence describes the default set at
// the end of parseCommandLine, so the two have to change together.
const char kOutputHelp[] =
    "  --path FILE|DIR   write the picture to FILE (PNG or JPEG by its suffix) or into DIR\n"
    "                    with a time-stamped name; prints where it was written\n"
    "  --clipboard       put the picture on the clipboard\n"
    "  --pin             pin the picture on the desktop where it was taken\n"
    "  --raw             write the picture as PNG to standard output\n"
    "  --delay MS        wait MS milliseconds before taking the picture\n"
    "Without --path, --pin or --raw the picture goes to the clipboard.\n";

QString generalHelp()
{
    return QStringLiteral(
        "Usage: snipora [COMMAND [OPTIONS]]\n"
        "Without a command, starts Snipora (or refuses when it already runs) and opens a capture.\n"
        "A command is handed to the running instance, which is started when none runs; the command\n"
        "waits for its result.\n\n"
        "Commands:\n"
        "  gui [--freeform] [--delay MS] [--path FILE|DIR] [--clipboard] [--pin]\n"
        "                          open the capture overlay as the hotkey does\n"
        "  full [OUTPUT]           the whole desktop\n"
        "  screen [--number N] [OUTPUT]  one screen\n"
        "  region X,Y,W,H [OUTPUT] a rectangle of the desktop\n"
        "  pin FILE                pin an image file on the desktop\n"
        "  record [--region X,Y,W,H | --screen N] [--format mp4|webm|gif] [--fps N] [--duration S]\n"
        "         [--path FILE|DIR]  record a video of the screen\n\n"
        "Options:\n"
        "  --resident   start Snipora in the background without a first capture (as at login)\n"
        "  --help       this text; COMMAND --help for a command\n"
        "  --version    the version\n\n"
        "Exit status: 0 done, 1 the capture failed or was cancelled, 2 bad usage.\n");
}

// Gives each command its own text; Start and Resident have none and get the general help. The
// switch has no default, which lets the compiler warn when a new kind is not handled. The limits
// and defaults are written out as plain text here and do not follow the constants the parser uses.
QString commandHelp(CommandKind kind)
{
    switch (kind) {
    case CommandKind::Gui:
        return QStringLiteral(
            "Usage: snipora gui [--freeform] [--delay MS] [--path FILE|DIR] [--clipboard] [--pin]\n"
            "Opens the capture overlay as the capture hotkey does and waits until it ends.\n"
            "When the user copies, saves or pins the selection, the picture also goes where the\n"
            "options say; the command then exits 0. Esc or cancelling exits 1.\n"
            "  --freeform        free-form selection instead of a rectangle\n"
            "  --delay MS        wait MS milliseconds before opening the overlay\n"
            "  --path FILE|DIR   also write the picture to FILE or into DIR; prints where\n"
            "  --clipboard       also put the picture on the clipboard\n"
            "  --pin             also pin the picture\n");
    case CommandKind::Full:
        return QStringLiteral(
                   "Usage: snipora full [OPTIONS]\nTakes the whole desktop without the overlay.\n") +
               QLatin1String(kOutputHelp);
    case CommandKind::Screen:
        return QStringLiteral("Usage: snipora screen [--number N] [OPTIONS]\n"
                              "Takes one screen without the overlay: screen N (counted from 0 in the\n"
                              "system's order), or the screen under the mouse pointer. On Wayland,\n"
                              "where the pointer is not known outside Snipora's windows: the screen\n"
                              "of the Snipora window that has the keyboard, else the primary one.\n"
                              "  --number N        the screen to take\n") +
               QLatin1String(kOutputHelp);
    case CommandKind::Region:
        return QStringLiteral("Usage: snipora region X,Y,W,H [OPTIONS]\n"
                              "Takes the W x H rectangle whose top-left corner is at X,Y on the desktop\n"
                              "(logical pixels) without the overlay; it must lie on the desktop.\n") +
               QLatin1String(kOutputHelp);
    case CommandKind::Pin:
        return QStringLiteral(
            "Usage: snipora pin FILE\nPins the image FILE (PNG, JPEG, ...) on the desktop.\n");
    case CommandKind::Record:
        return QStringLiteral(
            "Usage: snipora record [--region X,Y,W,H | --screen N] [--format mp4|webm|gif] [--fps N]\n"
            "                      [--duration S] [--path FILE|DIR]\n"
            "Records a video of a rectangle of the desktop (logical pixels), of screen N, or of the\n"
            "screen under the mouse pointer, until --duration seconds have passed or the recording's\n"
            "panel stops it; prints the file written. Cancelling exits 1 and keeps no file.\n"
            "  --region X,Y,W,H  the rectangle to record; it must lie on the desktop\n"
            "  --screen N        the screen to record (counted from 0)\n"
            "  --format F        mp4 (H.264, the default), webm (VP9), or gif (a palette made from\n"
            "                    the whole recording, written when it stops)\n"
            "  --fps N           frames a second, 1 to 60 (default 30)\n"
            "  --duration S      stop after S seconds\n"
            "  --path FILE|DIR   write to FILE, or into DIR with a time-stamped name (default:\n"
            "                    the Videos folder)\n");
    case CommandKind::Start:
    case CommandKind::Resident:
        break;
    }
    return generalHelp();
}

// Accepts an optional minus and one to nine digits and nothing such as "+5", "1.5" or an empty
// string. Nine digits reach 999999999 at most, which fits an int, so toInt() cannot overflow. On
// failure the value is left as it was.
bool parseInt(const QString &text, int *value)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,9}$"));
    if (!number.match(text).hasMatch()) return false;
    *value = text.toInt();
    return true;
}

// Starts from a new result, so options read before the mistake do not reach the caller.
ParsedCommandLine usageError(const QString &reason)
{
    ParsedCommandLine r;
    r.outcome = ParsedCommandLine::UsageError;
    r.text = reason;
    return r;
}

ParsedCommandLine printed(const QString &text)
{
    ParsedCommandLine r;
    r.outcome = ParsedCommandLine::Print;
    r.text = text;
    return r;
}

// Reads "X,Y,W,H" and writes region only when all four numbers pass. X and Y may be negative, for
// a screen left of or above the origin. "10, 20, 300, 200" passed as one argument is fine, as each
// part is trimmed.
bool parseRegion(const QString &text, QRect *region)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Empty parts are kept by the split, so "1,2,3,4," has five parts and is refused here, while
    // "1,,3,4" has four and fails at the empty one.
    if (parts.size() != 4) return false;
    int v[4];
    for (int i = 0; i < 4; ++i)
        if (!parseInt(parts[i].trimmed(), &v[i])) return false;
    // A region needs at least one pixel; the limit on size below applies to all four numbers,
    // keeping corner and extent in range.
    if (v[2] < 1 || v[3] < 1) return false;
    for (int i = 0; i < 4; ++i)
        if (qAbs(v[i]) > kMaxCoordinate) return false;
    *region = QRect(v[0], v[1], v[2], v[3]);
    return true;
}
} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments, const QString &version)
{
    ParsedCommandLine result;
    // Without arguments the default result goes back unchanged.
    if (arguments.isEmpty()) return result;

    const QString first = arguments.first();
    // These global options count only as the first argument; after a command, --help is handled in
    // the loop and shows that command's text.
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) return printed(generalHelp());
    if (first == QLatin1String("--version")) return printed(QStringLiteral("snipora %1\n").arg(version));
    // With further arguments --resident is not taken here and ends as an unknown option below,
    // since it is not among the commands looked up.
    if (first == QLatin1String("--resident") && arguments.size() == 1) {
        result.request.kind = CommandKind::Resident;
        return result;
    }

    // A reference into result, so what the loop stores is already in place when result is
    // returned.
    CaptureRequest &req = result.request;
    // Start is left out because its name is empty: an empty first argument would otherwise match
    // it instead of being reported as an unknown command.
    const QList<CommandKind> kinds = {CommandKind::Gui, CommandKind::Full, CommandKind::Screen,
                                      CommandKind::Region, CommandKind::Pin, CommandKind::Record};
    bool known = false;
    for (CommandKind k : kinds)
        if (commandName(k) == first) {
            req.kind = k;
            known = true;
        }
    if (!known) {
        if (first.startsWith(QLatin1Char('-')))
            return usageError(QStringLiteral("unknown option '%1' (see snipora --help)").arg(first));
        return usageError(QStringLiteral("unknown command '%1' (see snipora --help)").arg(first));
    }
    const QString name = commandName(req.kind);
    const bool records = req.kind == CommandKind::Record;
    // Stands for gui, full, screen and region, the commands that take a still picture and share
    // --delay, --path, --clipboard and --pin.
    const bool captures = req.kind != CommandKind::Pin && !records;
    if (records) {
        // Set before the options are read so that --format and --fps can replace them.
        req.format = QStringLiteral("mp4");
        req.fps = kDefaultRecordFps;
    }
    // The commands that work without the overlay. They alone accept --raw, and they alone fall
    // back to the clipboard when no destination is given.
    const bool direct =
        req.kind == CommandKind::Full || req.kind == CommandKind::Screen || req.kind == CommandKind::Region;

    QStringList positional;
    // Holds the option names met so far, for finding repeats and for keeping --region and --screen
    // apart.
    QStringList seen;
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        if (optionsEnded || !arg.startsWith(QLatin1String("--")) || arg == QLatin1String("-")) {
            if (arg == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            // A negative region corner is a value, not an option.
            if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1 && !arg[1].isDigit())
                return usageError(
                    QStringLiteral("unknown option '%1' for '%2' (see snipora %2 --help)").arg(arg, name));
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            // From here on a leading dash belongs to the value: "pin -- --a.png" names the file
            // --a.png.
            optionsEnded = true;
            continue;
        }
        QString value;
        bool hasValue = false;
        // Splits at the first equals sign only, so --path=a=b.png gives the value a=b.png.
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        // Tested ahead of the allowed options, as each command accepts it. Arguments are read in
        // order, so a mistake before --help is reported instead of the help.
        if (arg == QLatin1String("--help")) return printed(commandHelp(req.kind));

        // Decides whether the next argument is used up as a value. A new option with a value has
        // to be listed here, in the allowed list and in the chain that stores it.
        const bool takesValue = arg == QLatin1String("--delay") || arg == QLatin1String("--path") ||
                                arg == QLatin1String("--number") || arg == QLatin1String("--region") ||
                                arg == QLatin1String("--screen") || arg == QLatin1String("--format") ||
                                arg == QLatin1String("--fps") || arg == QLatin1String("--duration");
        // Ties each option to its commands: --raw passes for full but not for gui, and --screen
        // belongs to record while the screen command uses --number.
        const bool allowed =
            (captures && (arg == QLatin1String("--delay") || arg == QLatin1String("--path") ||
                          arg == QLatin1String("--clipboard") || arg == QLatin1String("--pin"))) ||
            (req.kind == CommandKind::Gui && arg == QLatin1String("--freeform")) ||
            (direct && arg == QLatin1String("--raw")) ||
            (req.kind == CommandKind::Screen && arg == QLatin1String("--number")) ||
            (records && (arg == QLatin1String("--region") || arg == QLatin1String("--screen") ||
                         arg == QLatin1String("--format") || arg == QLatin1String("--fps") ||
                         arg == QLatin1String("--duration") || arg == QLatin1String("--path")));
        if (!allowed)
            return usageError(
                QStringLiteral("unknown option '%1' for '%2' (see snipora %2 --help)").arg(arg, name));
        // The name has lost its "=value" by now, so "--delay=5 --delay 6" is caught too.
        if (seen.contains(arg)) return usageError(QStringLiteral("%1 given twice").arg(arg));
        seen << arg;
        if (!takesValue) {
            if (hasValue) return usageError(QStringLiteral("%1 takes no value").arg(arg));
        } else if (!hasValue) {
            if (i + 1 >= arguments.size()) return usageError(QStringLiteral("%1 needs a value").arg(arg));
            // Takes the next argument as it stands and steps over it, even when it starts with a
            // dash. That is how "--region -50,0,300,200" works.
            value = arguments[++i];
        }

        if (arg == QLatin1String("--delay")) {
            // The number is written straight into the request before its range is checked; a bad
            // one does no harm, because the error goes back in a new result.
            if (!parseInt(value, &req.delayMs) || req.delayMs < 0 || req.delayMs > kMaxDelayMs)
                return usageError(QStringLiteral("'%1' is not a delay: give whole milliseconds from 0 to %2")
                                      .arg(value)
                                      .arg(kMaxDelayMs));
        } else if (arg == QLatin1String("--number")) {
            if (!parseInt(value, &req.screen) || req.screen < 0 || req.screen > kMaxScreenNumber)
                return usageError(QStringLiteral("'%1' is not a screen number: give 0, 1, ...").arg(value));
        } else if (arg == QLatin1String("--screen")) {
            // Each of the two branches looks for the other option, so the clash is found in either
            // order.
            if (seen.contains(QLatin1String("--region")))
                return usageError(QStringLiteral("give --region or --screen, not both"));
            if (!parseInt(value, &req.screen) || req.screen < 0)
                return usageError(QStringLiteral("'%1' is not a screen number: give 0, 1, ...").arg(value));
        } else if (arg == QLatin1String("--region")) {
            if (seen.contains(QLatin1String("--screen")))
                return usageError(QStringLiteral("give --region or --screen, not both"));
            if (!parseRegion(value, &req.region))
                return usageError(
                    QStringLiteral("'%1' is not a region: give X,Y,W,H in whole pixels, W and H at least 1")
                        .arg(value));
        } else if (arg == QLatin1String("--format")) {
            // The comparison is case-sensitive, so MP4 is refused. runCommandClient relies on the
            // lower-case form when it compares the format with a file's suffix.
            if (value != QLatin1String("mp4") && value != QLatin1String("webm") && value != QLatin1String("gif"))
                return usageError(QStringLiteral("'%1' is not a video format: give mp4, webm or gif").arg(value));
            req.format = value;
        } else if (arg == QLatin1String("--fps")) {
            if (!parseInt(value, &req.fps) || req.fps < 1 || req.fps > kMaxRecordFps)
                return usageError(
                    QStringLiteral("'%1' is not a frame rate: give 1 to %2").arg(value).arg(kMaxRecordFps));
        } else if (arg == QLatin1String("--duration")) {
            int seconds = 0;
            // The range is checked in seconds before the multiplication; a duration of 5 is stored
            // as 5000 ms.
            if (!parseInt(value, &seconds) || seconds < 1 || seconds > kMaxRecordSeconds)
                return usageError(QStringLiteral("'%1' is not a duration: give whole seconds from 1 to %2")
                                      .arg(value)
                                      .arg(kMaxRecordSeconds));
            req.durationMs = seconds * 1000;
        } else if (arg == QLatin1String("--path")) {
            // Both "--path=" and an empty argument end here. An empty path in the request means
            // that none was given, so it cannot be let through as a value.
            if (value.isEmpty()) return usageError(QStringLiteral("--path needs a file or folder name"));
            req.path = value;
        } else if (arg == QLatin1String("--clipboard")) {
            req.clipboard = true;
        } else if (arg == QLatin1String("--pin")) {
            req.pin = true;
        } else if (arg == QLatin1String("--raw")) {
            req.raw = true;
        } else if (arg == QLatin1String("--freeform")) {
            req.freeForm = true;
        }
    }

    // Positional arguments are judged after the loop, so options may stand before or after them.
    // Only region and pin take one; record gets its rectangle from --region.
    if (req.kind == CommandKind::Region) {
        if (positional.size() != 1)
            return usageError(QStringLiteral("region needs one X,Y,W,H (see snipora region --help)"));
        if (!parseRegion(positional.first(), &req.region))
            return usageError(
                QStringLiteral("'%1' is not a region: give X,Y,W,H in whole pixels, W and H at least 1")
                    .arg(positional.first()));
    } else if (req.kind == CommandKind::Pin) {
        if (positional.size() != 1)
            return usageError(QStringLiteral("pin needs one image file (see snipora pin --help)"));
        // An empty argument counts as a positional one, so the size check alone would let it
        // through as a file name.
        if (positional.first().isEmpty()) return usageError(QStringLiteral("pin needs one image file"));
        req.file = positional.first();
    } else if (!positional.isEmpty()) {
        // Names the first surplus argument: "full a.png" is refused with a.png, since a file is
        // given through --path.
        return usageError(QStringLiteral("unexpected argument '%1' for '%2'").arg(positional.first(), name));
    }
    // Has to wait until all options are known. "full" alone goes to the clipboard, "full --raw"
    // does not, and "full --raw --clipboard" does both. For gui nothing is added, as the user
    // chooses in the overlay.
    if (direct && req.path.isEmpty() && !req.pin && !req.raw) req.clipboard = true;
    return result;
}
