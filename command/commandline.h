#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// What the command line asks for. Start is the plain start with its first capture; Resident starts
// the instance without one (the subcommands use it when no instance runs).
enum class CommandKind { Start, Resident, Gui, Full, Screen, Region, Pin, Record };

// A request handed to the running instance.
struct CaptureRequest {
    CommandKind kind = CommandKind::Start;
    bool freeForm = false;
    int delayMs = 0;
    QString path; // file or folder for the picture; empty for none
    bool clipboard = false;
    bool pin = false;
    bool raw = false; // PNG back to the command for its standard output
    int screen = -1;  // screen index; -1 for the screen under the pointer
    QRect region;     // global logical pixels
    QString file;     // the image of `pin`
    QString folder;   // the command's working folder, against which relative names are read
    // record: the container ("mp4" or "webm"), frames a second, and how long (0: until stopped).
    QString format;
    int fps = 0;
    int durationMs = 0;

    bool operator==(const CaptureRequest &o) const;
};

struct ParsedCommandLine {
    enum Outcome { Run, Print, UsageError };
    Outcome outcome = Run;
    CaptureRequest request;
    QString text; // the help or version for Print; a one-line reason for UsageError
};

constexpr int kMaxDelayMs = 3600000;
// Far beyond any desktop, and small enough that a corner plus a size never overflows an int.
constexpr int kMaxCoordinate = 1 << 24;
constexpr int kMaxScreenNumber = 255;
constexpr int kDefaultRecordFps = 30;
constexpr int kMaxRecordFps = 60;
constexpr int kMaxRecordSeconds = 24 * 3600;

// Arguments without the program name. Pure: paths are left as given.
ParsedCommandLine parseCommandLine(const QStringList &arguments, const QString &version);

QString commandName(CommandKind kind);
