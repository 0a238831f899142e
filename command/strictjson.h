#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

// QJsonDocument::fromJson for bytes from another process. It also refuses an object that names a
// member twice: Qt 5.15's parser leaks the earlier value of a repeated member, so a peer could make
// a long-running process grow without end. A null document with a reason on failure.
QJsonDocument parseJsonStrictly(const QByteArray &bytes, QString *error);
