#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

// A pattern that matches exactly this text.
inline QString exactPattern(const QString &text)
{
    return QRegularExpression::anchoredPattern(QRegularExpression::escape(text));
}

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    int delayMs = 0;      // -1: accept the request and never answer
    bool endless = false; // after the head, body bytes without end until the client goes
    enum Framing { WithLength, UntilClose, Chunked };
    Framing framing = WithLength;
    QByteArray extraHeaders = QByteArray(); // whole lines, each ending in "\r\n"
};

// A minimal HTTP/1.1 server on loopback: records every raw request and answers each one
// from the responder, then closes the connection.
class HttpPeer : public QTcpServer
{
public:
    using Responder = std::function<HttpAnswer(const QByteArray &request)>;

    explicit HttpPeer(QObject *parent = nullptr) : QTcpServer(parent)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }

    bool start() { return listen(QHostAddress::LocalHost, 0); }
    // A loopback port that was just free and has no listener: connections to it are refused.
    static quint16 closedPort()
    {
        HttpPeer closed;
        return closed.start() ? closed.serverPort() : 0;
    }
    // Speaks TLS with a self-signed certificate that no client trusts.
    bool startTls()
    {
        tls = true;
        return start();
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls ? "https" : "http").arg(serverPort()).arg(path);
    }

    void setAnswer(const HttpAnswer &answer)
    {
        responder = [answer](const QByteArray &) { return answer; };
    }
    void setResponder(Responder r) { responder = std::move(r); }

    QList<QByteArray> requests;

    static QByteArray head(const QByteArray &request) { return request.left(request.indexOf("\r\n\r\n")); }
    static QByteArray body(const QByteArray &request) { return request.mid(request.indexOf("\r\n\r\n") + 4); }
    static QByteArray requestLine(const QByteArray &request) { return request.left(request.indexOf("\r\n")); }
    static QByteArray path(const QByteArray &request) { return requestLine(request).split(' ').value(1); }
    static QByteArray header(const QByteArray &request, const QByteArray &name)
    {
        const QList<QByteArray> lines = head(request).split('\n');
        for (const QByteArray &line : lines) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(QSslCertificate(selfSignedCertificate, QSsl::Pem));
        socket->setPrivateKey(QSslKey(selfSignedKey, QSsl::Ec, QSsl::Pem));
        socket->startServerEncryption();
        addPendingConnection(socket);
    }

private:
    static constexpr const char *selfSignedCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBgDCCASWgAwIBAgIUR5yXtxLwTAGgbXiTw1z6JXylsnUwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNTAzMzA0MFoYDzIxMjYxMTIx
MDMzMDQwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAASOd99ZXsXgT4+ZfREWwx42Lqyn4h68VgVg1o2nowcFNzzmwPJBk1vS
XY6xocG6JZU33YlHLHoW+1QcCL0ivWU4o1MwUTAdBgNVHQ4EFgQUeM+RkMfawT6n
vB2RFTROSsIYBz8wHwYDVR0jBBgwFoAUeM+RkMfawT6nvB2RFTROSsIYBz8wDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEA3vaUj1ktsB/6AlIiBloE
xNu5oQ8sYhv4GrYl0MkGHvECIQCKMROzC/QeThcdm+s3/qE/vv2l6/bvaMxgXV2v
gPnmCA==
-----END CERTIFICATE-----)";
    static constexpr const char *selfSignedKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgBerFTPz0K6MmtUTk
9QpquP9XXoicLoUNQq9fDHRq01uhRANCAASOd99ZXsXgT4+ZfREWwx42Lqyn4h68
VgVg1o2nowcFNzzmwPJBk1vSXY6xocG6JZU33YlHLHoW+1QcCL0ivWU4
-----END PRIVATE KEY-----)";

    static bool complete(const QByteArray &data)
    {
        const int end = data.indexOf("\r\n\r\n");
        if (end < 0) return false;
        return data.size() - (end + 4) >= header(data, "Content-Length").toInt();
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
        }
    }

    void serve(QTcpSocket *socket)
    {
        auto data = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, data] {
            data->append(socket->readAll());
            if (!complete(*data)) return;
            const QByteArray request = *data;
            data->clear();
            requests.append(request);
            const HttpAnswer answer = responder ? responder(request) : HttpAnswer{404, QByteArray(), 0};
            if (answer.delayMs < 0) return;
            if (answer.endless) {
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
                auto *pump = new QTimer(socket);
                connect(pump, &QTimer::timeout, socket, [socket] {
                    if (socket->bytesToWrite() < (1 << 20)) socket->write(QByteArray(256 * 1024, ' '));
                });
                pump->start(1);
                return;
            }
            QTimer::singleShot(answer.delayMs, socket, [socket, answer] {
                QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                                 reason(answer.status) + "\r\nContent-Type: application/json\r\n" +
                                 answer.extraHeaders;
                switch (answer.framing) {
                case HttpAnswer::WithLength:
                    out += "Content-Length: " + QByteArray::number(answer.body.size()) +
                           "\r\nConnection: close\r\n\r\n" + answer.body;
                    break;
                case HttpAnswer::UntilClose:
                    out += "Connection: close\r\n\r\n" + answer.body;
                    break;
                case HttpAnswer::Chunked:
                    out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
                    for (int i = 0; i < answer.body.size(); i += 65536) {
                        const QByteArray chunk = answer.body.mid(i, 65536);
                        out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
                    }
                    out += "0\r\n\r\n";
                    break;
                }
                socket->write(out);
                socket->disconnectFromHost();
            });
        });
    }

    Responder responder;
    bool tls = false;
};
