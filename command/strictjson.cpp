#include "command/strictjson.h"

#include <QJsonArray>
#include <QSet>
#include <QVector>

namespace
{
struct Level {
    bool object = false;
    bool expectName = false;
    QSet<QString> names;
};

// The member name as the parser will see it; escapes are left to the parser itself, which cannot
// leak on a one-string array.
QString memberName(const QByteArray &quoted)
{
    if (!quoted.contains('\\')) return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    const QJsonDocument one = QJsonDocument::fromJson('[' + quoted + ']');
    return one.array().at(0).toString();
}

// The first member name repeated within one object, or empty. The scan follows the document as
// far as it is well formed, which is as far as the parser builds anything.
QString repeatedName(const QByteArray &bytes, bool *found)
{
    QVector<Level> levels;
    const int size = bytes.size();
    for (int i = 0; i < size; ++i) {
        const char c = bytes.at(i);
        switch (c) {
        case '{':
            levels.append(Level{true, true, {}});
            break;
        case '[':
            levels.append(Level{});
            break;
        case '}':
        case ']':
            if (levels.isEmpty()) return QString();
            levels.removeLast();
            break;
        case ',':
            if (!levels.isEmpty() && levels.last().object) levels.last().expectName = true;
            break;
        case '"': {
            int end = i + 1;
            while (end < size && bytes.at(end) != '"')
                end += bytes.at(end) == '\\' ? 2 : 1;
            if (end >= size) return QString();
            if (!levels.isEmpty() && levels.last().object && levels.last().expectName) {
                Level &level = levels.last();
                const QString name = memberName(bytes.mid(i, end - i + 1));
                if (level.names.contains(name)) {
                    *found = true;
                    return name;
                }
                level.names.insert(name);
                level.expectName = false;
            }
            i = end;
            break;
        }
        default:
            break;
        }
    }
    return QString();
}
} // namespace

QJsonDocument parseJsonStrictly(const QByteArray &bytes, QString *error)
{
    bool repeated = false;
    const QString name = repeatedName(bytes, &repeated);
    if (repeated) {
        if (error) *error = QStringLiteral("the member \"%1\" is given twice").arg(name);
        return QJsonDocument();
    }
    QJsonParseError parseError;
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) *error = parseError.errorString();
        return QJsonDocument();
    }
    return doc;
}
