#pragma once

#include "solar/SolarExposure.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

// Fetches a bureau page over HTTP or HTTPS, only when asked (the window's "Get"), and reads it
// with SolarExposure::ParseBomPage. Nothing is kept unless the page was read: a failed request, a
// fetch that does not end within its one deadline, a cancel, or a page that is not what the parser
// expects gives a message that says which, and no page.
class TBomFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    // Pages of a station's year are tens of kilobytes; anything far larger is not one.
    static constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;

    explicit TBomFetch(QObject* parent = nullptr);
    ~TBomFetch() override;

    // The longest the whole fetch may take, from the request to the last byte of the page.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Starts fetching the page at the address. An address that is not an http or https address
    // is refused at once: false, and result() says why (no request is made, finished is not
    // emitted). A fetch still running is abandoned.
    bool start(const QString& address);
    // Abandons a running fetch; finished is emitted with a "cancelled" result.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

    // Fetches the page at the address and waits for the outcome. A local event loop runs meanwhile,
    // so a window stays painted and its Cancel button can call abort().
    SolarExposure::BomPageResult fetch(const QString& address);

    // The outcome of the last fetch (valid once finished was emitted or start returned false).
    const SolarExposure::BomPageResult& result() const { return m_result; }

    // Whether the address may be fetched: http or https with a host. url receives it.
    static TResult CheckAddress(const QString& address, QUrl* url = nullptr);

signals:
    void finished();

private:
    void onReadyRead();
    void onFinished();
    void onDeadline();
    void fail(const QString& detail);
    // Why a request that ended with an error failed, in words.
    QString failureText(QNetworkReply* reply) const;

    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    QString m_address;
    bool m_tooLarge = false;
    bool m_aborted = false;
    bool m_late = false;
    int m_timeoutMs = kDefaultTimeoutMs;
    SolarExposure::BomPageResult m_result;
};

// Fetches and reads a page, waiting for it (a local event loop runs meanwhile).
SolarExposure::BomPageResult FetchBomPage(const QString& address,
                                          int timeoutMs = TBomFetch::kDefaultTimeoutMs);
